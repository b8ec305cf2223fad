#include "framework/services/file_transfer_receiver_module.h"

#include <cerrno>
#include <cinttypes>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/module/msg_package.h"
#include "framework/services/confined_path.h"
#include "framework/services/file_transfer_data.h"
#include "framework/services/file_transfer_messages.h"
#include "framework/services/heart_beat_module.h"
#include "protocol/message_ids.h"

namespace pellix {
namespace {

using ReceiverData = CFileTransferReceiverData;

constexpr char kOnUploadRequest[] = "CFileTransferReceiverModule::OnReqFileUploadStart";
constexpr char kOnDownloadAck[] = "CFileTransferReceiverModule::OnAckFileDownloadStart";
constexpr char kOnData[] = "CFileTransferReceiverModule::OnReqFileTransferData";

void SendReceiverControl(IConnection& connection, NvrMsg::FileTransferCtlCode code, uint64_t data) {
  SendTransferControl(connection, REQ_FILE_TRANSFER_RECEIVER_CONTROL, code, data);
}

// Returns `code`.
int SendStop(IConnection& connection, int code) {
  SendReceiverControl(connection, NvrMsg::TransCtlCodeStop, static_cast<uint32_t>(code));
  return code;
}

void StartReceiving(IConnection& connection, std::unique_ptr<ReceiverData> record) {
  record->RestartTimeOut(connection.GetDataManager()->GetCurTime());
  AddTransfer(connection, std::move(record));
  // A link that carries a login sends heartbeats already, and has to go on with them.
  if (connection.GetAliveDeadline() == 0) {
    CHeartBeatModule::AddHeartBeatSocket(connection, /*send=*/false);
  }
}

// Stores the local `path` as soon as it is known.
int StartUpload(IConnection& connection, const CMsgPackage& package, std::string* path) {
  const int fd = connection.GetFd();
  const uint32_t seq = package.GetSeq();
  if (package.GetBody().empty()) {
    LOG_AS(kOnUploadRequest, kLogError, " error:upload data no packet body: fd=%d, seq=%d", fd,
           seq);
    return ERR_NO_PACKET_BODY;
  }
  NvrMsg::ReqFileUploadStart request;
  if (!SafeParseFromArray(request, package.GetBody())) {
    LOG_AS(kOnUploadRequest, kLogError, " error:ParseFromArray failed: fd=%d, seq=%d", fd, seq);
    return ERR_PARSE_FAILED;
  }
  if (!MayStartTransfer(connection, request)) return ERR_NO_RIGHT;
  *path = ConfinedPath(request.file_name()).value_or("");
  if (request.file_size() == 0 || path->empty()) {
    LOG_AS(kOnUploadRequest, kLogError, " error:ERR_PARAM_ERROR failed: fd=%d, seq=%d", fd, seq);
    return ERR_PARAM_ERROR;
  }
  std::unique_ptr<ReceiverData> record = ReceiverData::ForUpload(*path, request.file_size());
  if (!record) {
    LOG_AS(kOnUploadRequest, kLogError, " error:open file %s failed %d %d", path->c_str(), errno,
           ErrnoToResultCode(errno));
    return ERR_UPLOAD_OPEN_FILE_FAILED;
  }
  StartReceiving(connection, std::move(record));

  NvrMsg::AckMsg reply;
  reply.set_nresult(0);
  reply.mutable_file_upload_start()->set_file_name(request.sender_file_name());
  reply.mutable_file_upload_start()->set_file_size(request.file_size());
  connection.SendMsg(ACK_FILE_UPLOAD_START, &reply, seq);
  return 0;
}

// The file is the one that the request named, whatever the answer says.
int OpenDownload(IConnection& connection, const NvrMsg::ReqFileDownloadStart& request,
                 std::string_view answer, std::unique_ptr<ReceiverData>* record) {
  NvrMsg::AckMsg ack;
  const bool parsed = SafeParseFromArray(ack, answer);
  if (parsed && ack.nresult() != 0) return ack.nresult();
  if (!parsed || !ack.has_file_download_start()) {
    LOG_AS(kOnDownloadAck, kLogError, " error:OnAckRequest failed fd=%d, pConn=%p",
           connection.GetFd(), Address(&connection));
    return ERR_PARAM_ERROR;
  }
  const NvrMsg::AckFileDownloadStart& start = ack.file_download_start();
  const std::optional<std::string> path = ConfinedPath(request.save_file_name());
  if (start.file_size() <= start.file_offset() || !path) {
    LOG_AS(kOnDownloadAck, kLogError, " error:OnAckMsg param failed fd=%d, pConn=%p",
           connection.GetFd(), Address(&connection));
    return ERR_PARAM_ERROR;
  }
  *record = ReceiverData::ForDownload(*path, start.file_size(), start.file_offset());
  if (*record) return 0;
  const int error = errno;
  LOG_AS(kOnDownloadAck, kLogError, " error:open file %s failed %d", path->c_str(), error);
  return FileErrorCode(error);
}

// For the chunk that begins where the file ends so far.
int StoreChunk(IConnection& connection, ReceiverData& record, const CMsgPackage& package) {
  const std::string_view chunk = package.GetBody();
  const uint64_t position = record.GetOffset();
  if (chunk.size() > record.GetFileSize() - position) {
    LOG_AS(kOnData, kLogError,
           " error:CFileTransferData offset too big failed: fd=%d, seq=%d %" PRIu64,
           connection.GetFd(), package.GetSeq(), record.GetFileSize());
    return ERR_OFFSET_TOO_BIG;
  }
  if (!record.WriteChunk(chunk)) {
    LOG_AS(kOnData, kLogError, " error:write file %s failed %d %d", record.GetPath().c_str(),
           ErrnoToResultCode(errno), errno);
    return ERR_WRITE_FILE_FAILED;
  }
  LOG_AS(kOnData, kLogInfo, ":CFileTransferData recv data: fd=%d, seq=%d pos=%" PRIu64 " size= %zu",
         connection.GetFd(), package.GetSeq(), position, chunk.size());
  record.RestartTimeOut(connection.GetDataManager()->GetCurTime());
  if (ILinkData* link = connection.GetLinkData()) {
    link->SetProgress(record.GetProgress());
    link->DeliverFileData(chunk);
  }
  if (record.IsDone()) {
    SendStop(connection, 0);
    LOG_AS(kOnData, kLogInfo, ":write file %s done!", record.GetPath().c_str());
  }
  return 0;
}

// A chunk out of turn is dropped, which is no failure.
int ReceiveChunk(IConnection& connection, ReceiverData& record, const CMsgPackage& package) {
  if (package.GetBody().empty()) return ERR_NO_PACKET_BODY;
  NvrMsg::ReqExtentHeader ext;
  if (!SafeParseFromArray(ext, package.GetExt())) return ERR_PARSE_FAILED;
  if (!ext.has_transfile_ext_info()) return ERR_NO_PACKET_BODY;

  const uint64_t position = ext.transfile_ext_info().cur_file_offset();
  const uint64_t offset = record.GetOffset();
  if (position == offset) return StoreChunk(connection, record, package);
  if (position < offset) {
    LOG_AS(kOnData, kLogInfo,
           ":CFileTransferData offset has write ignore: fd=%d, seq=%d pos=%" PRIu64 " < %" PRIu64,
           connection.GetFd(), package.GetSeq(), position, offset);
  } else {
    LOG_AS(kOnData, kLogError,
           " error:CFileTransferData lost data failed: fd=%d, seq=%d %" PRIu64 " > %" PRIu64,
           connection.GetFd(), package.GetSeq(), position, offset);
    SendReceiverControl(connection, NvrMsg::TransCtlCodeResend, offset);
  }
  return 0;
}

}  // namespace

int CFileTransferReceiverModule::Init() {
  HandleMsg(REQ_FILE_UPLOAD_START, OnReqFileUploadStart);
  HandleMsg(REQ_MSG_GET_UPLOAD_PROCESS, OnReqFileUploadProcess);
  HandleMsg(DATA_FILE_TRANSFER, OnReqFileTransferData);
  HandleMsg(REQ_FILE_TRANSFER_SENDER_CONTROL, OnReqFileTransferSenderControl);
  HandleMsg(ACK_FILE_TRANSFER_RECEIVER_CONTROL, OnAckFileTransferReceiverControl);
  HandleMsg(ACK_FILE_DOWNLOAD_START, OnAckFileDownloadStart);
  return 0;
}

void CFileTransferReceiverModule::ProcessFileRecvTimeOut(IDataManager& worker,
                                                         ReceiverData& record) {
  IConnection* connection = worker.FindConnection(record.GetFd());
  if (!connection) {
    worker.RemoveModData(ModDataKind::kFileTransfer, record.GetFd());
    return;
  }
  LOG_ERROR("file recv timeout:  send req pos %" PRIu64 ", count=%d", record.GetOffset(),
            record.GetTimeOutCount());
  if (record.CountTimeOut() >= kMaxTimeOuts) {
    record.Fail();
    SendStop(*connection, ERR_WAIT_TIMEOUT);
    RemoveTransfer(*connection);
  } else if (record.GetState() != TransferState::kFailed) {
    SendReceiverControl(*connection, NvrMsg::TransCtlCodeResend, record.GetOffset());
  }
}

int CFileTransferReceiverModule::OnReqFileUploadStart(IConnection& connection,
                                                      const CMsgPackage& package) {
  std::string path;
  if (const int code = StartUpload(connection, package, &path)) {
    LOG_ERROR("upload file %s, fd=%d, seq=%d failed:%d", path.c_str(), connection.GetFd(),
              package.GetSeq(), code);
    return RefuseRequest(connection, package.GetSeq(), code);
  }
  LOG_INFO("start upload file ok : %s", path.c_str());
  return 0;
}

int CFileTransferReceiverModule::OnReqFileUploadProcess(IConnection& connection,
                                                        const CMsgPackage& package) {
  const ReceiverData* record = FindTransfer<ReceiverData>(connection);
  NvrMsg::AckMsg reply;
  reply.set_nresult(0);
  reply.set_result_data(
      static_cast<uint32_t>(record ? record->GetState() : TransferState::kFailed));
  reply.set_result_data2(record ? static_cast<uint32_t>(record->GetProgress()) : 0);
  connection.SendMsg(ACK_MSG_GET_UPLOAD_PROCESS, &reply, package.GetSeq());
  LOG_INFO("begin  fd=%d, seq=%d, nState=%d %d", connection.GetFd(), package.GetSeq(),
           reply.result_data(), reply.result_data2());
  return 0;
}

int CFileTransferReceiverModule::OnReqFileTransferData(IConnection& connection,
                                                       const CMsgPackage& package) {
  ReceiverData* record = FindTransfer<ReceiverData>(connection);
  if (!record || record->GetState() == TransferState::kFailed) {
    LOG_ERROR("upload file data no info failed: fd:%d seq:%d", connection.GetFd(),
              package.GetSeq());
    return SendStop(connection, ERR_NO_TRANSFER_DATA);
  }
  const int code = ReceiveChunk(connection, *record, package);
  if (code == 0) return 0;
  // The record stays until its time-out, for the sender's progress queries.
  record->Fail();
  LOG_ERROR("recv file data failed %s fd=%d %d", record->GetPath().c_str(), connection.GetFd(),
            code);
  return SendStop(connection, code);
}

int CFileTransferReceiverModule::OnReqFileTransferSenderControl(IConnection& connection,
                                                                const CMsgPackage& package) {
  const int fd = connection.GetFd();
  const uint32_t seq = package.GetSeq();
  NvrMsg::ReqFileTransferControl control;
  if (!SafeParseFromArray(control, package.GetBody())) {
    LOG_ERROR("ReqFileTransferControl ParseFromArray failed fd=%d, seq=%d", fd, seq);
    return ERR_PARSE_FAILED;
  }
  if (!FindTransfer<ReceiverData>(connection)) {
    LOG_ERROR("GET_THREAD_DATA none failed fd=%d, seq=%d", fd, seq);
    return ERR_NO_TRANSFER_DATA;
  }
  if (control.ctl_code() == NvrMsg::TransCtlCodeStop) RemoveTransfer(connection);
  AckTransferControl(connection, ACK_FILE_TRANSFER_SENDER_CONTROL, seq, control.ctl_code());
  LOG_INFO("begin  fd=%d, seq=%d, ctlcode=%d", fd, seq, control.ctl_code());
  return 0;
}

int CFileTransferReceiverModule::OnAckFileTransferReceiverControl(IConnection& connection,
                                                                  const CMsgPackage& package) {
  ILinkData* link = connection.GetLinkData();
  const int result = link ? link->OnAckRequest(package) : 0;
  if (result != 0) {
    LOG_ERROR("OnAckRequest failed fd! %d, seq=%d", connection.GetFd(), package.GetSeq());
  }
  return result;
}

int CFileTransferReceiverModule::OnAckFileDownloadStart(IConnection& connection,
                                                        const CMsgPackage& package) {
  ILinkData* link = connection.GetLinkData();
  if (!link) {
    LOG_ERROR("OnAckMsg GetLinkData failed fd=%d, pConn=%p", connection.GetFd(),
              Address(&connection));
    return SendStop(connection, ERR_NO_CONNECTION);
  }
  if (link->IsTimeOut()) {
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_DOWNLOAD_ACK_LATE);
    LOG_ERROR("ack download timeout: fd=%d, loginID=%d", connection.GetFd(), link->GetId());
    return ERR_WAIT_TIMEOUT;
  }
  const uint32_t seq = package.GetSeq();
  NvrMsg::ReqFileDownloadStart request;
  if (!link->IsAwaiting(seq, REQ_FILE_DOWNLOAD_START, &request)) return ERR_WAIT_TIMEOUT;

  std::unique_ptr<ReceiverData> record;
  if (const int code = OpenDownload(connection, request, package.GetBody(), &record)) {
    // Before the caller wakes, since it may close the link.
    SendStop(connection, code);
    link->SetAckResult(seq, code);
    return code;
  }
  if (const int code = link->SetAckResult(seq, 0)) {
    // An empty file would be in the way of the next attempt.
    if (record->GetOffset() == 0) record->Fail();
    return SendStop(connection, code);
  }
  StartReceiving(connection, std::move(record));
  return 0;
}

}  // namespace pellix
