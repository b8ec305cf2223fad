#include "framework/services/file_transfer_data.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "framework/module/module_manager.h"
#include "framework/services/confined_path.h"
#include "framework/services/file_transfer_receiver_module.h"
#include "framework/services/file_transfer_sender_module.h"

namespace pellix {

using platform::File;

CFileTransferData::CFileTransferData(int64_t interval_ms, std::string path, File file,
                                     uint64_t file_size, uint64_t offset)
    : CBaseThreadModData(interval_ms),
      path_(std::move(path)),
      file_(std::move(file)),
      file_size_(file_size),
      offset_(offset) {}

CFileTransferSenderData::CFileTransferSenderData(std::string path, File file, uint64_t file_size,
                                                 uint64_t offset)
    : CFileTransferData(kTickMs, std::move(path), std::move(file), file_size, offset) {}

void CFileTransferSenderData::OnTimeOut(IDataManager& worker, int64_t /*now*/) {
  // After its last chunk the record stays, since the receiver may yet ask for a resend.
  if (!IsDone()) CFileTransferSenderModule::ProcessFileSend(worker, *this);
}

size_t CFileTransferSenderData::NextChunkSize() const {
  return static_cast<size_t>(std::min<uint64_t>(packet_size_, file_size_ - offset_));
}

size_t CFileTransferSenderData::ReadChunk(char* chunk) {
  return file_.Seek(offset_) ? file_.Read(chunk, NextChunkSize()) : 0;
}

CFileTransferReceiverData::CFileTransferReceiverData(std::string path, std::string write_path,
                                                     File file, uint64_t file_size, uint64_t offset,
                                                     TransferState state)
    : CFileTransferData(kTimeOutMs, std::move(path), std::move(file), file_size, offset),
      write_path_(std::move(write_path)),
      state_(state) {}

std::unique_ptr<CFileTransferReceiverData> CFileTransferReceiverData::ForUpload(
    const std::string& path, uint64_t file_size) {
  // A rename would also replace a write-protected file, and finds a folder in its way too late.
  if (!File::Open(path, File::Mode::kAppendExisting) && errno != ENOENT) return nullptr;
  const std::string temporary = TemporaryPathBeside(path);
  File file = File::Open(temporary, File::Mode::kCreateNew);
  if (!file) return nullptr;
  return std::unique_ptr<CFileTransferReceiverData>(new CFileTransferReceiverData(
      path, temporary, std::move(file), file_size, 0, TransferState::kRunning));
}

std::unique_ptr<CFileTransferReceiverData> CFileTransferReceiverData::ForDownload(
    const std::string& path, uint64_t file_size, uint64_t offset) {
  File file = File::Open(path, offset == 0 ? File::Mode::kCreateNew : File::Mode::kAppendExisting);
  if (!file) return nullptr;
  // The bytes would land at the wrong place, and the download still end well.
  if (file.Size() != offset) {
    errno = EINVAL;
    return nullptr;
  }
  return std::unique_ptr<CFileTransferReceiverData>(new CFileTransferReceiverData(
      path, path, std::move(file), file_size, offset, TransferState::kIdle));
}

CFileTransferReceiverData::~CFileTransferReceiverData() {
  if (IsTemporary()) Fail();
}

void CFileTransferReceiverData::OnTimeOut(IDataManager& worker, int64_t /*now*/) {
  CFileTransferReceiverModule::ProcessFileRecvTimeOut(worker, *this);
}

void CFileTransferReceiverData::RestartTimeOut(int64_t now) {
  time_out_count_ = 0;
  SetNextTime(now + kTimeOutMs);
}

bool CFileTransferReceiverData::WriteChunk(std::string_view chunk) {
  if (file_.Write(chunk.data(), chunk.size()) != chunk.size()) return false;
  if (offset_ + chunk.size() == file_size_) {
    if (!file_.Close() || (IsTemporary() && !platform::RenameFile(write_path_, path_)))
      return false;
    state_ = TransferState::kComplete;
  }
  offset_ += chunk.size();
  return true;
}

void CFileTransferReceiverData::Fail() {
  if (state_ == TransferState::kComplete || state_ == TransferState::kFailed) return;
  state_ = TransferState::kFailed;
  file_.Close();
  platform::RemoveFile(write_path_);
}

void AddTransfer(IConnection& connection, std::unique_ptr<CFileTransferData> record) {
  connection.GetDataManager()->AddModData(ModDataKind::kFileTransfer, connection.GetId(),
                                          std::move(record));
}

void RemoveTransfer(IConnection& connection) {
  connection.GetDataManager()->RemoveModData(ModDataKind::kFileTransfer, connection.GetId());
}

}  // namespace pellix
