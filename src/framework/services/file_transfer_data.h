// The record of a connection's file transfer. A connection has at most one, of either role.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/module/data_manager.h"
#include "platform/file.h"

namespace pellix {

class CFileTransferData : public CBaseThreadModData {
 public:
  const std::string& GetPath() const { return path_; }
  uint64_t GetFileSize() const { return file_size_; }
  // Of the next byte to send or to write.
  uint64_t GetOffset() const { return offset_; }
  bool IsDone() const { return offset_ >= file_size_; }
  int GetProgress() const { return static_cast<int>(offset_ * kFullProgress / file_size_); }

 protected:
  // `offset` is below `file_size`.
  CFileTransferData(int64_t interval_ms, std::string path, platform::File file, uint64_t file_size,
                    uint64_t offset);

  const std::string path_;
  platform::File file_;
  const uint64_t file_size_;
  uint64_t offset_;
};

// Sends one chunk a tick, so the chunk's size sets the speed.
class CFileTransferSenderData final : public CFileTransferData {
 public:
  // At a speed of kFullProgress.
  static constexpr size_t kDefaultPacketSize = 358400;

  CFileTransferSenderData(std::string path, platform::File file, uint64_t file_size,
                          uint64_t offset);

  void OnTimeOut(IDataManager& worker, int64_t now) override;

  void Suspend() { SetNextTime(INT64_MAX); }
  void Continue() { SetNextTime(0); }
  void SetPacketSize(size_t size) { packet_size_ = size; }
  void SetOffset(uint64_t offset) { offset_ = offset; }

  size_t NextChunkSize() const;
  // Reads the next chunk, and returns how much of it the file still had.
  size_t ReadChunk(char* chunk);
  uint32_t NextDataSeq() { return ++data_seq_; }

 private:
  size_t packet_size_ = kDefaultPacketSize;
  uint32_t data_seq_ = 0;
};

class CFileTransferReceiverData final : public CFileTransferData {
 public:
  static constexpr int64_t kTimeOutMs = 2000;

  // Both give null, and leave the cause in errno, when the file can't be opened.
  // An upload takes the place of `path` only when it is complete, and leaves nothing otherwise.
  static std::unique_ptr<CFileTransferReceiverData> ForUpload(const std::string& path,
                                                              uint64_t file_size);
  // A download that is merely interrupted stays, so that it can be resumed.
  static std::unique_ptr<CFileTransferReceiverData> ForDownload(const std::string& path,
                                                                uint64_t file_size,
                                                                uint64_t offset);
  ~CFileTransferReceiverData() override;

  void OnTimeOut(IDataManager& worker, int64_t now) override;

  // A download is kIdle until it ends.
  TransferState GetState() const { return state_; }
  int GetTimeOutCount() const { return time_out_count_; }
  int CountTimeOut() { return ++time_out_count_; }
  void RestartTimeOut(int64_t now);

  // The chunk must fit the file; the last one completes it. False, with errno, on failure.
  bool WriteChunk(std::string_view chunk);
  // Deletes what has been received, unless that is the whole file.
  void Fail();

 private:
  CFileTransferReceiverData(std::string path, std::string write_path, platform::File file,
                            uint64_t file_size, uint64_t offset, TransferState state);

  bool IsTemporary() const { return write_path_ != path_; }

  const std::string write_path_;
  TransferState state_;
  int time_out_count_ = 0;
};

// Null when the connection has no transfer, or one in the other role.
template <class Record>
Record* FindTransfer(IConnection& connection) {
  return dynamic_cast<Record*>(
      connection.GetDataManager()->GetModData(ModDataKind::kFileTransfer, connection.GetId()));
}

// Replaces the transfer that the connection had.
void AddTransfer(IConnection& connection, std::unique_ptr<CFileTransferData> record);
void RemoveTransfer(IConnection& connection);

}  // namespace pellix
