// The caller's side of an upload. CFileTransferSenderModule moves the bytes.

#include "framework/base/file_log.h"
#include "framework/base/scope_exit.h"
#include "framework/module/data_manager.h"
#include "protocol/message_ids.h"
#include "sdk/links/link_start.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/nvr_dev_mgr.h"
#include "sdk/session/sdk_global_data_module.h"

namespace pellix {
namespace {

using platform::LastSocketError;

constexpr uint32_t kStartWaitFactor = 4;
constexpr uint32_t kStopWaitMs = 20;
constexpr uint32_t kStatusWaitMs = 5000;

// The sending record belongs to the link's worker.
int ControlOnWorker(const ConnectionRef& connection, const Message& control) {
  const RefPtr task(new CThreadEventTask(connection, control));
  if (!connection->GetDataManager()->PostTask(task)) return ERR_NEW_FAILED;
  return task->WaitDone(IsOnOwnWorker(*connection) ? 0 : g_nReqTimeOut.load());
}

int StopUpload(const ConnectionRef& connection, const NvrMsg::ReqFileTransferControl& stop) {
  constexpr char kName[] = "CSdkCpp::SdkUploadControl";
  const uint32_t id = connection->GetLinkId();
  const ScopeExit close(
      [&] { connection->CloseConnection(CloseMode::kAfterSending, CLOSE_REASON_UPLOAD_STOP); });
  const LinkTurn turn(id, g_nReqTimeOut, kName, REQ_FILE_TRANSFER_SENDER_CONTROL);
  if (turn.error()) return turn.error();
  LOG_AS(kName, kLogInfo, ":begin SendMsg REQ_FILE_TRANSFER_SENDER_CONTROL %d", id);
  return turn.link().SendMsgWait(*connection, {REQ_FILE_TRANSFER_SENDER_CONTROL, &stop},
                                 kStopWaitMs);
}

}  // namespace

int CSdkCpp::SdkUploadStart(int login_id, NvrMsg::ReqFileUploadStart& request, int* transfer_id) {
  if (!Sessions().GetOpenConnection(login_id)) return ERR_NO_CONNECTION;
  int error = 0;
  const int64_t size = GetLocalFileSize(request.sender_file_name(), &error);
  if (size < 1) {
    LOG_INFO("GetLocalFileSize failed %d, ret=%d", static_cast<int>(size), error);
    return ERR_LOCAL_FILE_FAILED;
  }
  request.set_file_size(static_cast<uint64_t>(size));

  const int result =
      SendRequestAndWaitData(login_id,
                             {"CSdkCpp::SdkUploadStart", REQ_FILE_UPLOAD_START, request,
                              *request.mutable_user_info(), kStartWaitFactor * g_nReqTimeOut},
                             transfer_id);
  LOG_INFO("after SendMsg REQ_FILE_UPLOAD_START, nNewLoginID=%d , ret=%d",
           result == 0 ? *transfer_id : 0, result);
  if (result != 0) LOG_ERROR("upload WaitReqReturn failed ret=%d %d", result, LastSocketError());
  return result;
}

int CSdkCpp::SdkUploadControl(int transfer_id, const NvrMsg::ReqFileTransferControl& control) {
  const ConnectionRef connection = Sessions().GetOpenConnection(transfer_id);
  if (!connection || !CNvrDevMgr::Get().GetLoginDev(*connection)) return ERR_NO_CONNECTION;
  const int result = control.ctl_code() == NvrMsg::TransCtlCodeStop
                         ? StopUpload(connection, control)
                         : ControlOnWorker(connection, control);
  LOG_ERROR("REQ_FILE_TRANSFER_SENDER_CONTROL WaitReqReturn %d", result);
  return result;
}

int CSdkCpp::SdkUploadStatus(int transfer_id, int* status, int* progress) {
  const DeviceRef device = CNvrDevMgr::Get().GetLoginDev(transfer_id);
  const LinkRef link = device ? device->FindLink(transfer_id) : nullptr;
  if (!link) return ERR_NO_CONNECTION;
  const TransferState state = link->GetTransferState();
  if (state == TransferState::kComplete || state == TransferState::kFailed) {
    *status = static_cast<int>(state);
    *progress = state == TransferState::kComplete ? kFullProgress : 0;
    return 0;
  }

  const LinkTurn turn(transfer_id, kStatusWaitMs, "CSdkCpp::SdkUploadStatus",
                      REQ_MSG_GET_UPLOAD_PROCESS);
  if (turn.error()) return turn.error();
  LOG_INFO("begin SendMsg REQ_MSG_GET_UPLOAD_PROCESS %d", transfer_id);
  NvrMsg::AckMsg ack;
  if (const int result = turn.SendMsgWait({REQ_MSG_GET_UPLOAD_PROCESS, nullptr, &ack})) {
    LOG_ERROR("SendMsg REQ_MSG_GET_UPLOAD_PROCESS failed ret=%d %d", result, LastSocketError());
    return result;
  }
  *status = static_cast<int>(ack.result_data());
  *progress = static_cast<int>(ack.result_data2());
  return 0;
}

}  // namespace pellix
