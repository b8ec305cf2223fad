// The messages of a file transfer, and the folder that a peer's files are confined to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "NvrMsg.pb.h"
#include "protocol/message_ids.h"
#include "support/temp_folder.h"
#include "support/wire.h"

namespace pellix::test {

// At the normal speed.
constexpr size_t kChunkSize = 358400;
constexpr int kNormalSpeed = 10000;

constexpr auto kSuspend = NvrMsg::TransCtlCodeSuspend;
constexpr auto kContinue = NvrMsg::TransCtlCodeContinue;
constexpr auto kSpeed = NvrMsg::TransCtlCodeSpeed;
constexpr auto kStop = NvrMsg::TransCtlCodeStop;
constexpr auto kResend = NvrMsg::TransCtlCodeResend;

// A code and its data.
using Control = std::pair<NvrMsg::FileTransferCtlCode, uint64_t>;

inline NvrMsg::ReqFileTransferControl ControlBody(const Control& control) {
  NvrMsg::ReqFileTransferControl body;
  body.set_ctl_code(control.first);
  body.set_ctl_data(control.second);
  return body;
}

inline Control ControlOf(const Packet& packet) {
  const auto body = packet.As<NvrMsg::ReqFileTransferControl>();
  return {body.ctl_code(), body.ctl_data()};
}

inline Packet Chunk(uint64_t offset, std::string bytes) {
  NvrMsg::ReqExtentHeader ext;
  ext.mutable_transfile_ext_info()->set_cur_file_offset(offset);
  return {DATA_FILE_TRANSFER, 0, 1, std::move(bytes), ext.SerializeAsString()};
}

inline uint64_t OffsetOf(const Packet& chunk) {
  return Packet{0, 0, 0, chunk.ext}
      .As<NvrMsg::ReqExtentHeader>()
      .transfile_ext_info()
      .cur_file_offset();
}

inline NvrMsg::AckMsg UploadAck(const std::string& path, uint64_t size, int result = 0) {
  NvrMsg::AckMsg ack;
  ack.set_nresult(result);
  ack.mutable_file_upload_start()->set_file_name(path);
  ack.mutable_file_upload_start()->set_file_size(size);
  return ack;
}

template <class Request>
Request WithUser(Request request, const std::string& user, const std::string& password) {
  request.mutable_user_info()->set_user_name(user);
  request.mutable_user_info()->set_password(password);
  return request;
}

inline NvrMsg::ReqFileUploadStart UploadRequest(const std::string& name, uint64_t size) {
  NvrMsg::ReqFileUploadStart request;
  request.set_file_name(name);
  request.set_sender_file_name("at-the-sender");
  request.set_file_size(size);
  return request;
}

inline NvrMsg::ReqFileDownloadStart DownloadRequest(const std::string& name, uint64_t offset = 0) {
  NvrMsg::ReqFileDownloadStart request;
  request.set_file_name(name);
  request.set_file_offset(offset);
  request.set_save_file_name("saved");
  return request;
}

// By name, the contents of files.
using Files = std::map<std::string, std::string>;

// The working directory for as long as it lives. Its parent is private too.
class WorkingFolder {
 public:
  WorkingFolder() {
    std::filesystem::create_directory(parent_.path() / "work");
    std::filesystem::current_path(parent_.path() / "work");
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }

  const TempFolder& parent() const { return parent_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    return parent_.Write("work/" + name, bytes);
  }

  // Every file in it, at any depth.
  Files files() const {
    Files found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
      if (!entry.is_regular_file()) continue;
      found[entry.path().lexically_normal().generic_string()] = ReadFile(entry.path());
    }
    return found;
  }

 private:
  const std::filesystem::path previous_ = std::filesystem::current_path();
  TempFolder parent_;
};

}  // namespace pellix::test
