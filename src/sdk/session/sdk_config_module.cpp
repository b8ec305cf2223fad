#include "sdk/session/sdk_config_module.h"

#include "framework/base/file_log.h"
#include "framework/base/stopwatch.h"
#include "framework/module/data_manager.h"
#include "protocol/message_ids.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/answers.h"
#include "sdk/session/link_turn.h"

namespace pellix {
namespace {

// What the dispatcher's log shows for an answer to an export, which the tools that read it know.
constexpr int kExportWithoutLink = 0;
constexpr int kExportUnparsed = 1;

}  // namespace

using platform::LastSocketError;

int CSdkCpp::SdkOperateConfig(int id, int msg_id, const Message* request, NvrMsg::AckMsg* ack,
                              uint32_t timeout_ms) {
  const Stopwatch stopwatch(IsLogged(kLogInfo));
  const LinkTurn turn(id, timeout_ms, "CSdkCpp::SdkOperateConfig", msg_id);
  if (turn.error()) return turn.error();
  const int result = turn.SendMsgWait({msg_id, request, ack});
  if (result != 0)
    LOG_ERROR("SendMsg failed msgid=%d ret=%d %d", msg_id, result, LastSocketError());
  LOG_INFO("execute cmd loginid=%d msgId=%d ret=%d, cost time:%d", id, msg_id, result,
           stopwatch.ElapsedMs());
  return result;
}

int CSdkCpp::SdkSendBinaryDataMsg(int id, int msg_id, std::string_view data, std::string_view ext,
                                  NvrMsg::AckMsg* ack, uint32_t timeout_ms) {
  const LinkTurn turn(id, timeout_ms, "CSdkCpp::SdkSendBinaryDataMsg", msg_id);
  if (turn.error()) return turn.error();
  const int result =
      turn.link().SendMsgDataWait(turn.connection(), {msg_id, nullptr, ack}, data, ext, timeout_ms);
  LOG_INFO("SendMsgDataWait loginid=%d msgId=%d ret=%d", id, msg_id, result);
  if (result != 0) {
    LOG_ERROR("SendMsgDataWait failed msgid=%d ret=%d %d", msg_id, result, LastSocketError());
  }
  return result;
}

int CSdkCpp::SdkExportConfig(int id, int msg_id, NvrMsg::NvrConfigList* list, uint32_t timeout_ms) {
  const LinkTurn turn(id, timeout_ms, "CSdkCpp::SdkExportConfig", msg_id);
  if (turn.error()) return turn.error();
  const int result = turn.SendMsgWait({msg_id, nullptr, nullptr, list});
  if (result != 0) {
    LOG_ERROR("SendMsg REQ_EXPORT_NVR_CONFIG failed ret=%d %d", result, LastSocketError());
  }
  return result;
}

int CSdkCpp::SdkImportConfig(int id, const NvrMsg::NvrConfigList& list, uint32_t timeout_ms) {
  const LinkTurn turn(id, timeout_ms, "CSdkCpp::SdkImportConfig", REQ_IMPORT_NVR_CONFIG);
  if (turn.error()) return turn.error();
  const int result = turn.SendMsgWait({REQ_IMPORT_NVR_CONFIG, &list});
  LOG_INFO("SendMsg REQ_IMPORT_NVR_CONFIG loginid=%d ret=%d", id, result);
  if (result != 0) {
    LOG_ERROR("SendMsg REQ_IMPORT_NVR_CONFIG failed ret=%d %d", result, LastSocketError());
  }
  return result;
}

int CSdkConfigModule::Init() {
  HandleMsg(MSG_DEFAULT_ACK, OnOperateConfig);
  HandleMsg(ACK_IMPORT_NVR_CONFIG, OnAckImportConfig);
  HandleMsg(ACK_EXPORT_NVR_CONFIG, OnAckExportConfig);
  HandleMsg(ACK_EXPORT_VIDEO_DETECT_CONFIG, OnAckExportConfig);
  HandleMsg(ACK_EXPORT_ALARM_CONFIG, OnAckExportConfig);
  HandleEvent(EVENT_CONNECTION_CLOSE, OnConnectionClose);
  return 0;
}

void CSdkConfigModule::UnInit() { PRINT_UNINIT(); }

int CSdkConfigModule::OnOperateConfig(IConnection& connection, const CMsgPackage& package) {
  const AnswerLog log("CSdkConfigModule::OnOperateConfig", AnswerLog::kMsgIdAndSeq);
  LOG_INFO("OnOperateConfig fd! %d, msgID=%d, seq=%d", connection.GetFd(), package.GetMsgId(),
           package.GetSeq());
  if (!package.GetBody().empty()) {
    const HandlerResult taken = TakeAck(log, connection, package);
    return taken == kAnswerRefused ? kAnswerUnclaimed : taken;
  }

  CDataLinkData* link = RequireLink(log, connection, package);
  if (!link) return kNoLinkData;
  link->SetAckResult(package.GetSeq(), ERR_PARAM_ERROR);
  LOG_ERROR("OnOperateConfig GetBodySize zero, fd! %d, msgID=%d, seq=%d", connection.GetFd(),
            package.GetMsgId(), package.GetSeq());
  return kAnswerRefused;
}

int CSdkConfigModule::OnAckExportConfig(IConnection& connection, const CMsgPackage& package) {
  LOG_INFO("OnAckExportConfig fd! %d, seq=%d", connection.GetFd(), package.GetSeq());
  CDataLinkData* link = LinkOf(connection);
  if (!link) return kExportWithoutLink;

  NvrMsg::NvrConfigList list;
  if (CRequestNodeMgr::ParsePackageBody(package, list) != 0) {
    link->SetAckResult(package.GetSeq(), ERR_PARSE_FAILED);
    LOG_ERROR("NvrConfigList ParseFromArray failed fd! %d, seq=%d msg=%s", connection.GetFd(),
              package.GetSeq(), list.InitializationErrorString().c_str());
    return kExportUnparsed;
  }
  link->slot().Complete(package.GetSeq(), [&](const PendingRequest& request) {
    if (request.config) request.config->Swap(&list);
    return 0;
  });
  return kAnswerTaken;
}

int CSdkConfigModule::OnAckImportConfig(IConnection& connection, const CMsgPackage& package) {
  return TakeAck("CSdkConfigModule::OnAckImportConfig", connection, package);
}

int CSdkConfigModule::OnConnectionClose(const Event& event) {
  if (IDataManager* worker = event.connection->GetDataManager()) {
    worker->RemoveObjectEvents(event.fd);
    worker->RemoveAllModData(event.fd);
  }
  LOG_ERROR("connection closed fd! %d, p=%p", event.fd, Address(event.connection));
  return 0;
}

}  // namespace pellix
