#include "framework/services/file_transfer_sender_module.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/net/connection.h"
#include "framework/services/confined_path.h"
#include "framework/services/file_transfer_data.h"
#include "framework/services/file_transfer_messages.h"
#include "framework/services/heart_beat_module.h"
#include "protocol/message_ids.h"

namespace pellix {
namespace {

using platform::File;
using SenderData = CFileTransferSenderData;

constexpr char kOnUploadAck[] = "CFileTransferSenderModule::OnAckFileUploadStart";
constexpr char kOnDownloadRequest[] = "CFileTransferSenderModule::OnReqFileDownloadStart";

// A speed that gives smaller chunks suspends the transfer.
constexpr uint64_t kMinPacketSize = 100;
// Enough for the file offset together with what a segment adds to it.
constexpr size_t kMaxExtensionSize = 64;

// What the peer is told of a control that does not parse. It is none of the named result codes.
constexpr int kUnreadableControl = 3;

enum SendResult { kSent = 0, kReadFailed = -8, kSendMsgFailed = -9, kOutOfMemory = -11 };

void SendSenderControl(IConnection& connection, NvrMsg::FileTransferCtlCode code, uint64_t data) {
  SendTransferControl(connection, REQ_FILE_TRANSFER_SENDER_CONTROL, code, data);
}

void SetTransferState(IConnection& connection, TransferState state) {
  if (ILinkData* link = connection.GetLinkData()) link->SetTransferState(state);
}

// The packet must fit the limit, and all its segments the send list, which drops when it is full.
uint64_t PacketSizeForSpeed(const IConnection& connection, uint64_t speed) {
  constexpr uint64_t kMaxSpeed = UINT64_MAX / SenderData::kDefaultPacketSize;
  return std::min<uint64_t>(
      {std::min(speed, kMaxSpeed) * SenderData::kDefaultPacketSize / kFullProgress,
       PacketHeader::kMaxTotalLength - PacketHeader::kSize - kMaxExtensionSize,
       uint64_t{connection.MaxPacketSize()} * (CConnection::kMaxSendList / 2)});
}

// The peer's answer says only whether and how much to send; the application's offer says what.
int PrepareUpload(IConnection& connection, const NvrMsg::ReqFileUploadStart& offer,
                  std::string_view answer) {
  NvrMsg::AckMsg ack;
  const bool parsed = SafeParseFromArray(ack, answer);
  if (parsed && ack.nresult() != 0) return ack.nresult();
  if (!parsed || !ack.has_file_upload_start()) {
    LOG_AS(kOnUploadAck, kLogError, " error:ParseAckMsg failed fd=%d, pConn=%p", connection.GetFd(),
           Address(&connection));
    return ERR_PARAM_ERROR;
  }
  const std::string& path = offer.sender_file_name();
  const uint64_t size = std::min(offer.file_size(), ack.file_upload_start().file_size());
  if (size == 0 || ack.file_upload_start().file_name().empty()) {
    LOG_AS(kOnUploadAck, kLogError, " error:OnAckMsg param failed fd=%d, pConn=%p, file=%s",
           connection.GetFd(), Address(&connection), path.c_str());
    return ERR_PARAM_ERROR;
  }
  File file = File::Open(path, File::Mode::kRead);
  if (!file) {
    const int error = errno;
    LOG_AS(kOnUploadAck, kLogError, " error:open file %s failed %d", path.c_str(), error);
    return FileErrorCode(error);
  }
  AddTransfer(connection, std::make_unique<SenderData>(path, std::move(file), size, 0));
  return 0;
}

int StartDownload(IConnection& connection, const NvrMsg::ReqFileDownloadStart& request,
                  uint32_t seq) {
  if (!MayStartTransfer(connection, request)) return ERR_NO_RIGHT;
  const std::optional<std::string> path = ConfinedPath(request.file_name());
  if (!path) return ERR_PARAM_ERROR;

  File file = File::Open(*path, File::Mode::kRead);
  const std::optional<uint64_t> size = file ? file.Size() : std::nullopt;
  if (!size || *size <= request.file_offset()) {
    const int code = size ? ERR_PARAM_ERROR : FileErrorCode(errno);
    LOG_AS(kOnDownloadRequest, kLogInfo,
           ":GetLocalFileSize failed %" PRIu64 " %" PRIu64 ", ret=%d %s", request.file_offset(),
           size.value_or(0), code, path->c_str());
    return code;
  }

  NvrMsg::AckMsg reply;
  reply.set_nresult(0);
  NvrMsg::AckFileDownloadStart& start = *reply.mutable_file_download_start();
  start.set_file_name(request.file_name());
  start.set_file_offset(request.file_offset());
  start.set_file_size(*size);
  start.set_save_file_name(request.save_file_name());
  if (!connection.SendMsg(ACK_FILE_DOWNLOAD_START, &reply, seq)) {
    LOG_AS(kOnDownloadRequest, kLogError, " error:SendMsg failed %d err:%d", seq,
           platform::LastSocketError());
    return ERR_SEND_FAILED;
  }
  AddTransfer(connection,
              std::make_unique<SenderData>(*path, std::move(file), *size, request.file_offset()));
  CHeartBeatModule::AddHeartBeatSocket(connection, /*send=*/true);
  return 0;
}

}  // namespace

int CFileTransferSenderModule::Init() {
  HandleMsg(ACK_FILE_UPLOAD_START, OnAckFileUploadStart);
  HandleMsg(REQ_FILE_DOWNLOAD_START, OnReqFileDownloadStart);
  HandleMsg(ACK_FILE_TRANSFER_DATA, OnAckFileTransferData);
  HandleMsg(ACK_FILE_TRANSFER_SENDER_CONTROL, OnAckFileTransferSenderControl);
  HandleMsg(REQ_FILE_TRANSFER_RECEIVER_CONTROL, OnReqFileTransferReceiverControl);
  HandleEvent(EVENT_THREAD_TASK, OnFileTransferTask);
  HandleObjectEvent(EVENT_SEND_SENDER_CONTROL, OnSendSenderControl);
  return 0;
}

int CFileTransferSenderModule::Execute(IDataManager& worker, int64_t now) {
  worker.GetThreadModDataMgr(ModDataKind::kFileTransfer).Execute(worker, now);
  return 0;
}

void CFileTransferSenderModule::ProcessFileSend(IDataManager& worker, SenderData& record) {
  IConnection* connection = worker.FindConnection(record.GetFd());
  if (!connection) {
    worker.RemoveModData(ModDataKind::kFileTransfer, record.GetFd());
    return;
  }
  // A slow link sets the pace; else the whole file would pile up in its send list.
  if (connection->SendListSize() > 0 || connection->IsCloseRequested()) return;
  const int result = DoSendFile(record, *connection);
  if (result == kSent) return;

  SetTransferState(*connection, TransferState::kFailed);
  SendSenderControl(*connection, NvrMsg::TransCtlCodeStop, ERR_SEND_FILE_FAILED);
  LOG_ERROR("DoSendFile failed , ret=%d, fd=%d", result, record.GetFd());
  RemoveTransfer(*connection);
  connection->CloseConnection(CloseMode::kForce, CLOSE_REASON_SEND_FILE_FAILED);
}

int CFileTransferSenderModule::DoSendFile(SenderData& record, IConnection& connection) try {
  const size_t length = record.NextChunkSize();
  const PacketPtr buffer = CPacketObjectPool::Instance().GetPacket(length);
  const size_t read = record.ReadChunk(buffer->DataAt(0));
  if (read != length) {
    LOG_ERROR("read file %s failed %zu !=%zu err=%d", record.GetPath().c_str(), read, length,
              errno);
    return kReadFailed;
  }

  NvrMsg::ReqExtentHeader ext;
  ext.mutable_transfile_ext_info()->set_cur_file_offset(record.GetOffset());
  const uint32_t seq = record.NextDataSeq();
  if (!connection.SendMsg(DATA_FILE_TRANSFER, {buffer->DataAt(0), length}, seq, 0,
                          ext.SerializeAsString())) {
    LOG_ERROR("SendData file %s failed %zu !=%zu err=%d", record.GetPath().c_str(), read, length,
              errno);
    return kSendMsgFailed;
  }
  LOG_ERROR("send file start %" PRIu64 " len=%zu seq=%d", record.GetOffset(), length, seq);
  record.SetOffset(record.GetOffset() + length);
  if (ILinkData* link = connection.GetLinkData()) link->SetProgress(record.GetProgress());
  return kSent;
} catch (const std::bad_alloc&) {
  LOG_FATAL("upload send file %s excepted %d", record.GetPath().c_str(), errno);
  return kOutOfMemory;
}

int CFileTransferSenderModule::DoFileSendControl(IConnection& connection,
                                                 const NvrMsg::ReqFileTransferControl& control) {
  // A task may outlive its connection, whose number may be another's by now.
  const int fd = connection.GetFd();
  SenderData* record = fd == platform::kNoSocket ? nullptr : FindTransfer<SenderData>(connection);
  if (!record) {
    LOG_ERROR("GET_THREAD_DATA none failed fd=%d", fd);
    return ERR_NO_TRANSFER_DATA;
  }
  const uint64_t data = control.ctl_data();
  switch (control.ctl_code()) {
    case NvrMsg::TransCtlCodeSuspend:
      record->Suspend();
      break;
    case NvrMsg::TransCtlCodeContinue:
      record->Continue();
      break;
    case NvrMsg::TransCtlCodeSpeed:
      if (const uint64_t size = PacketSizeForSpeed(connection, data); size >= kMinPacketSize) {
        record->SetPacketSize(static_cast<size_t>(size));
      } else {
        LOG_INFO("nSpeed too low fd=%d, speed=%" PRIu64 ", newPacketSize=%" PRIu64 ", suspend", fd,
                 data, size);
        record->Suspend();
      }
      break;
    case NvrMsg::TransCtlCodeStop:
      RemoveTransfer(connection);
      break;
    case NvrMsg::TransCtlCodeResend:
      if (data < record->GetFileSize() && data != record->GetOffset()) {
        LOG_ERROR("send ctl resend to %" PRIu64 " from %" PRIu64 " fd=%d", data,
                  record->GetOffset(), fd);
        record->SetOffset(data);
      }
      break;
    default:
      break;
  }
  return 0;
}

int CFileTransferSenderModule::OnAckFileUploadStart(IConnection& connection,
                                                    const CMsgPackage& package) {
  ILinkData* link = connection.GetLinkData();
  if (!link) {
    SendSenderControl(connection, NvrMsg::TransCtlCodeStop, ERR_NO_CONNECTION);
    LOG_ERROR("OnAckMsgResult GetLinkData failed fd=%d, pConn=%p", connection.GetFd(),
              Address(&connection));
    return ERR_NO_CONNECTION;
  }
  if (link->IsTimeOut()) {
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_UPLOAD_ACK_LATE);
    LOG_ERROR("ack uplaod timeout: fd=%d, loginID=%d", connection.GetFd(), link->GetId());
    return ERR_WAIT_TIMEOUT;
  }
  // No Stop for an answer that nobody waits for: it may repeat that of the running transfer.
  const uint32_t seq = package.GetSeq();
  NvrMsg::ReqFileUploadStart offer;
  if (!link->IsAwaiting(seq, REQ_FILE_UPLOAD_START, &offer)) return ERR_WAIT_TIMEOUT;

  if (const int code = PrepareUpload(connection, offer, package.GetBody())) {
    // Before the caller wakes, since it closes the link.
    SendSenderControl(connection, NvrMsg::TransCtlCodeStop, static_cast<uint32_t>(code));
    link->SetAckResult(seq, code);
    return code;
  }
  link->SetProgress(0);
  link->SetTransferState(TransferState::kRunning);
  if (const int code = link->SetAckResult(seq, 0)) {
    RemoveTransfer(connection);
    link->SetTransferState(TransferState::kFailed);
    SendSenderControl(connection, NvrMsg::TransCtlCodeStop, static_cast<uint32_t>(code));
    return code;
  }
  CHeartBeatModule::AddHeartBeatSocket(connection, /*send=*/true);
  return 0;
}

int CFileTransferSenderModule::OnReqFileDownloadStart(IConnection& connection,
                                                      const CMsgPackage& package) {
  const uint32_t seq = package.GetSeq();
  LOG_INFO("begin  fd=%d, seq=%d", connection.GetFd(), seq);
  if (package.GetBody().empty()) {
    LOG_ERROR("req data no packet body: fd=%d, seq=%d", connection.GetFd(), seq);
    return RefuseRequest(connection, seq, ERR_NO_PACKET_BODY);
  }
  NvrMsg::ReqFileDownloadStart request;
  if (!SafeParseFromArray(request, package.GetBody())) {
    LOG_ERROR("ReqFileDownloadStart ParseFromArray failed: fd=%d, seq=%d", connection.GetFd(), seq);
    return RefuseRequest(connection, seq, ERR_PARSE_FAILED);
  }
  const int code = StartDownload(connection, request, seq);
  return code == 0 ? 0 : RefuseRequest(connection, seq, code);
}

int CFileTransferSenderModule::OnAckFileTransferData(IConnection& connection,
                                                     const CMsgPackage& package) {
  LOG_INFO("begin  fd=%d, seq=%d", connection.GetFd(), package.GetSeq());
  return 0;
}

int CFileTransferSenderModule::OnAckFileTransferSenderControl(IConnection& connection,
                                                              const CMsgPackage& package) {
  LOG_INFO("begin  fd=%d", connection.GetFd());
  ILinkData* link = connection.GetLinkData();
  if (!link) return 0;
  NvrMsg::AckMsg ack;
  if (SafeParseFromArray(ack, package.GetBody()) && ack.result_data() == NvrMsg::TransCtlCodeStop) {
    if (FindTransfer<SenderData>(connection)) RemoveTransfer(connection);
    if (link->GetTransferState() != TransferState::kComplete) {
      link->SetTransferState(TransferState::kFailed);
    }
  }
  link->SetAckResult(package.GetSeq(), 0);
  return 0;
}

int CFileTransferSenderModule::OnReqFileTransferReceiverControl(IConnection& connection,
                                                                const CMsgPackage& package) {
  const uint32_t seq = package.GetSeq();
  NvrMsg::ReqFileTransferControl control;
  if (!SafeParseFromArray(control, package.GetBody())) {
    LOG_ERROR("ReqFileTransferControl ParseFromArray failed fd=%d", connection.GetFd());
    return RefuseRequest(connection, seq, kUnreadableControl);
  }
  if (const int code = DoFileSendControl(connection, control)) {
    return RefuseRequest(connection, seq, code);
  }
  if (control.ctl_code() == NvrMsg::TransCtlCodeStop) {
    SetTransferState(connection,
                     control.ctl_data() == 0 ? TransferState::kComplete : TransferState::kFailed);
  }
  AckTransferControl(connection, ACK_FILE_TRANSFER_RECEIVER_CONTROL, seq, control.ctl_code());
  LOG_INFO("end fd=%d,code=%d, data=%" PRIu64, connection.GetFd(), control.ctl_code(),
           control.ctl_data());
  return 0;
}

int CFileTransferSenderModule::OnFileTransferTask(const Event& event) {
  auto& task = *static_cast<CThreadEventTask*>(event.object);
  const auto* control = dynamic_cast<const NvrMsg::ReqFileTransferControl*>(&task.payload());
  if (control) task.Complete(DoFileSendControl(task.connection(), *control));
  return 0;
}

int CFileTransferSenderModule::OnSendSenderControl(const Event& event) {
  SendSenderControl(*event.connection, static_cast<NvrMsg::FileTransferCtlCode>(event.value),
                    *static_cast<const uint64_t*>(event.object));
  return 0;
}

}  // namespace pellix
