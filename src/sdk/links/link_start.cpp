#include "sdk/links/link_start.h"

#include "framework/base/file_log.h"
#include "framework/base/scope_exit.h"
#include "framework/base/stopwatch.h"
#include "framework/module/data_manager.h"
#include "protocol/message_ids.h"
#include "sdk/links/data_link_client_module.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/link_turn.h"
#include "sdk/session/nvr_dev_mgr.h"
#include "sdk/session/sdk_global_data_module.h"

namespace pellix {
namespace {

constexpr uint32_t kExtraLoginWaitMs = 5000;

PendingRequest StartRequest(CDataLinkData& link, const Message* body, NvrMsg::AckMsg* ack) {
  return {link.GetStoredMsgId(), body, ack, nullptr, [&link](int result) {
            // Not left to the caller: data right behind a refusal would get there first.
            if (result == 0) {
              link.MarkStarted();
            } else {
              link.gate().Shut();
            }
          }};
}

void GiveUp(CNvrDev& device, CDataLinkData& link, CloseReason reason) {
  link.MuteEnd();
  Sessions().CloseLink(link, reason);
  device.RemoveDataLink(link);
}

int RequestLink(const LinkTurn& turn, CDataLinkData& link, const LinkStart& start) {
  turn.device().FillLoginInfo(start.user_info);
  if (!link.StoreRequest(start.msg_id, start.request)) {
    LOG_AS(start.operation, kLogError, " error:%s SerializeToString failed: %s loginID=%d",
           start.request.GetDescriptor()->name().c_str(), turn.device().key().ip.c_str(),
           turn.device().GetId());
    return ERR_NEW_FAILED;
  }
  link.gate().Set(start.callbacks);
  if (start.msg_id == REQ_START_PLAYBACK_BY_TIME) {
    LOG_AS(start.operation, kLogError, " error:playback start: linkdata=%p loginID=%d",
           Address(&link), turn.device().GetId());
  } else if (start.msg_id == REQ_FILE_UPLOAD_START) {
    LOG_AS(start.operation, kLogInfo,
           ":begin SendMsg REQ_FILE_UPLOAD_START , nNewLoginID=%d linkMode=%d, link=%p",
           link.GetId(), 0, Address(&link));
  }

  ScopedRequest pending(link.slot(), StartRequest(link, &start.request, start.ack));
  if (const int result =
          CDataLinkClientModule::Instance().ReqTcpDataLink(turn.connection(), link)) {
    LOG_ERROR("login ReqDataLink WaitReqReturn failed ret=%d %d", result,
              platform::LastSocketError());
    return result;
  }
  const int result = pending.Wait(start.timeout_ms);
  if (result != ERR_WAIT_TIMEOUT) return result;
  if (const ConnectionRef connection = Sessions().GetConnectionByLoginID(link.GetId())) {
    LOG_ERROR("wait data conn timeout, close conn, fd=%d, nLoginID= %d", connection->GetFd(),
              link.GetId());
  }
  return result;
}

}  // namespace

int CheckRight(uint32_t login_id, Right right) {
  const DeviceRef device = CNvrDevMgr::Get().GetLoginDev(login_id);
  if (!device || !Sessions().GetOpenConnection(login_id)) return ERR_NO_CONNECTION;
  return device->HasRight(right) ? 0 : ERR_NO_RIGHT;
}

int SendRequestAndWaitData(uint32_t login_id, const LinkStart& start, int* link_id) {
  LinkRef link;
  // Data can come before the answer, so even a failed start may have a callback running. This
  // waits for it after the turn has ended.
  ScopeExit wait_for_callbacks([&] {
    if (link) link->WaitForCallbacks(RequestDeadline());
  });

  const LinkTurn turn(login_id, start.timeout_ms, start.operation, start.msg_id);
  if (turn.error()) return turn.error();
  if (IsOnOwnWorker(turn.connection())) return ERR_WAIT_TIMEOUT;
  int error = 0;
  link = turn.device().NewDataLink(start.timeout_ms, &error);
  if (!link) return error;
  turn.AwaitNewLink();

  ScopeExit give_up([&] { GiveUp(turn.device(), *link, CLOSE_REASON_START_FAILED); });
  if (const int result = RequestLink(turn, *link, start)) {
    if (start.on_failure) start.on_failure(turn, *link);
    return result;
  }
  give_up.Dismiss();
  wait_for_callbacks.Dismiss();
  *link_id = static_cast<int>(link->GetId());
  return 0;
}

int CSdkCpp::SdkGetDataLink(int login_id, int* link_id) {
  const Stopwatch stopwatch;
  const LinkTurn turn(login_id, kExtraLoginWaitMs, "CSdkCpp::SdkGetDataLink", REQ_CLIENT_LOGIN);
  if (turn.error()) return turn.error();
  CNvrDev& device = turn.device();
  int error = 0;
  const LinkRef link = device.NewDataLink(kExtraLoginWaitMs, &error);
  if (!link) return error;
  turn.AwaitNewLink();
  ScopeExit give_up([&] { GiveUp(device, *link, CLOSE_REASON_EXTRA_LOGIN_FAILED); });

  link->StoreRequest(REQ_CLIENT_LOGIN, device.command_link().GetStoredBody());
  ScopedRequest pending(link->slot(), StartRequest(*link, nullptr, nullptr));
  const ConnectionRef connection =
      CDataLinkClientModule::ReqTcpCmdLink(*link, device.key().ip, device.key().port);
  if (const int result = pending.Wait(kExtraLoginWaitMs)) {
    if (!connection) {
      LOG_ERROR("ReqClientLogin get link failed: %s ret=%d", device.key().ip.c_str(), result);
    }
    return result;
  }
  LOG_INFO("get datalink by login ok loginid=%d fd=%d, p=%p, cost time:%d ms", login_id,
           connection->GetFd(), Address(connection.get()), stopwatch.ElapsedMs());
  give_up.Dismiss();
  *link_id = static_cast<int>(link->GetId());
  return 0;
}

int CSdkCpp::SdkFreeDataLink(int link_id) {
  const ConnectionRef connection = Sessions().GetConnectionByLoginID(link_id);
  CDataLinkData* link = connection ? LinkOf(*connection) : nullptr;
  if (!link) return ERR_NO_CONNECTION;
  Sessions().CloseLink(*link, CLOSE_REASON_LINK_FREED);
  link->WaitForCallbacks(RequestDeadline());
  return 0;
}

}  // namespace pellix
