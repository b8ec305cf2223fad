#include "sdk/session/sdk_connect_nvr_module.h"

#include <utility>
#include <vector>

#include "framework/base/file_log.h"
#include "framework/base/scope_exit.h"
#include "framework/base/stopwatch.h"
#include "framework/module/base_thread.h"
#include "framework/module/data_manager.h"
#include "framework/services/heart_beat_module.h"
#include "protocol/message_ids.h"
#include "sdk/links/data_link_client_module.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/runtime/sdk_main_frame.h"
#include "sdk/session/answers.h"
#include "sdk/session/link_turn.h"
#include "sdk/session/sdk_global_data_module.h"
#include "sdk/streams/talk_audio.h"

namespace pellix {
namespace {

constexpr uint32_t kLogoutWaitMs = 100;

// A courtesy to the recorder: the login ends whatever comes of it.
int SayGoodbye(CNvrDev& device) {
  const ConnectionRef connection = Sessions().GetOpenConnection(device.GetId());
  if (!connection) return 0;
  const uint32_t timeout_ms = g_nReqTimeOut;
  const DeviceLock::Guard turn(device.lock(),
                               DeviceLockWait(*connection, timeout_ms).value_or(timeout_ms),
                               WorkerOf(*connection));
  if (!turn) return connection->SendMsg(REQ_CLIENT_LOGOUT, nullptr) ? 0 : ERR_SEND_FAILED;
  return device.command_link().SendMsgWait(*connection, {REQ_CLIENT_LOGOUT}, kLogoutWaitMs);
}

}  // namespace

int CSdkCpp::SdkLoginAuto(const NvrMsg::ReqClientLogin& request, NvrMsg::AckClientLogin* reply,
                          int* login_id) {
  const Stopwatch stopwatch;
  const DeviceRef device = CSdkMainFrame::Instance().GetOrCreateLoginDev(
      {request.strnvrip(),
       static_cast<uint16_t>(request.nnvrport()),
       {request.user_info().user_name(), request.user_info().password()}});
  if (!device) return ERR_NEW_FAILED;
  ScopeExit give_up([&] { Sessions().EndLogin(*device, CLOSE_REASON_LOGIN_FAILED); });

  const DeviceLock::Guard turn(device->lock());
  const uint32_t id = device->GetId();
  const DeviceKey& key = device->key();
  CDataLinkData& link = device->command_link();
  if (!link.StoreRequest(REQ_CLIENT_LOGIN, request)) {
    LOG_ERROR("ReqClientLogin SerializeToString failed: %s loginID=%d", key.ip.c_str(), id);
    return ERR_SERIALIZE_FAILED;
  }

  LOG_INFO("begin login nvr: %s:%d loginID=%d", key.ip.c_str(), key.port, id);
  NvrMsg::AckMsg ack;
  // Done on the worker, so that a link lost right after the answer is still reported.
  const auto on_done = [&](int result) {
    if (result != 0) return;
    LoginStateRegistry::Instance().GetOrCreate(id);
    link.MarkStarted();
  };
  ScopedRequest pending(link.slot(), {REQ_CLIENT_LOGIN, &request, &ack, nullptr, on_done});
  const ConnectionRef connection = CDataLinkClientModule::ReqTcpCmdLink(link, key.ip, key.port);
  const int result = pending.Wait(g_nReqTimeOut);
  if (!connection) {
    LOG_ERROR("ReqClientLogin get link failed: %s loginID=%d err=%d", key.ip.c_str(), id, result);
    return result;
  }
  if (result != 0) {
    LOG_ERROR("login SleepWaitReqReturn failed %d %d", result, platform::LastSocketError());
    return result;
  }

  if (ack.has_login_info()) {
    device->SetLoginReply(ack.login_info());
    reply->Swap(ack.mutable_login_info());
  }
  LOG_INFO("login nvr ok, fd: %d loginID=%d, ip=%s, login cost time:%d ms", connection->GetFd(), id,
           key.ip.c_str(), stopwatch.ElapsedMs());
  *login_id = static_cast<int>(id);
  give_up.Dismiss();
  return 0;
}

int CSdkCpp::SdkLogout(int login_id) {
  const Stopwatch stopwatch;
  const auto deadline = RequestDeadline();
  const auto id = static_cast<uint32_t>(login_id);
  if (!IsLoginId(id)) return 0;

  // Ended first: the recorder may close the links as soon as it hears of the logout, and that is no
  // loss to report.
  const DeviceRef device = CNvrDevMgr::Get().GetPoint(id);
  const bool first = device && CNvrDevMgr::Get().RemoveLoginDev(*device);
  std::vector<LinkRef> links = Sessions().GetDataLinks(id);
  for (LinkRef& talk : TalkAudio::Instance().StopForLogin(id)) links.push_back(std::move(talk));

  int result = 0;
  if (first) {
    const ScopeExit end([&] { Sessions().EndLogin(*device, CLOSE_REASON_LOGOUT); });
    device->command_link().MuteEnd();
    result = SayGoodbye(*device);
    if (result != 0) LOG_INFO("SdkLogout ret %d, loginID=%d", result, id);
    links.emplace_back(&device->command_link());
  }
  // Two callbacks that both log out must not wait for each other.
  if (first || !CallbackGate::IsInsideCallback()) {
    for (const LinkRef& link : links) link->WaitForCallbacks(deadline);
  }
  LOG_INFO("SdkLogout ok loginID=%d, ret=%d, cost time:%d", id, result, stopwatch.ElapsedMs());
  return 0;
}

int CSdkConnectNvrModule::Init() {
  HandleMsg(ACK_MSG_RESULT, OnAckMsgResult);
  HandleMsg(ACK_CLIENT_LOGIN, OnAckClientLogin);
  HandleMsg(ACK_CLIENT_LOGOUT, OnAckClientLogout);
  HandleEvent(EVENT_CONNECTION_CLOSE, OnConnectionClose);
  return 0;
}

void CSdkConnectNvrModule::UnInit() { PRINT_UNINIT(); }

int CSdkConnectNvrModule::OnAckMsgResult(IConnection& connection, const CMsgPackage& package) {
  return TakeAck("CSdkConnectNvrModule::OnAckMsgResult", connection, package);
}

int CSdkConnectNvrModule::OnAckClientLogin(IConnection& connection, const CMsgPackage& package) {
  CDataLinkData* link = RequireLink("CSdkConnectNvrModule::OnAckClientLogin", connection, package);
  if (!link) return kNoLinkData;
  if (const int result = link->OnAckRequest(package)) {
    LOG_ERROR("OnAckRequest failed fd! %d, seq=%d, ret=%d", connection.GetFd(), package.GetSeq(),
              result);
    return kAnswerRefused;
  }
  connection.SetTimeoutEventFlag(true);
  CHeartBeatModule::AddHeartBeatSocket(connection, /*send=*/true);
  LOG_INFO("OnAckClientLogin fd= %d, loignID=%d,seq=%d", connection.GetFd(), package.GetLinkId(),
           package.GetSeq());
  return kAnswerTaken;
}

int CSdkConnectNvrModule::OnAckClientLogout(IConnection& connection, const CMsgPackage& package) {
  LOG_INFO("fd=%d, loginID=%d", connection.GetFd(), connection.GetLinkId());
  TakeBareAck(connection, package);
  connection.SetHeartBeatTime(0);
  return kAnswerTaken;
}

int CSdkConnectNvrModule::OnConnectionClose(const Event& event) {
  // The id of a connection that came in through a port server may equal a login's.
  const CDataLinkData* link = LinkOf(*event.connection);
  if (!link || event.connection->IsReverseLink()) return 0;
  const uint32_t id = link->GetId();
  const ConnectionRef registered = Sessions().GetConnectionByLoginID(id);
  if (registered && registered.get() != event.connection) return 0;

  if (LoginStateRegistry::Instance().Find(id) && IsLoginId(id) && link->IsStarted()) {
    LOG_ERROR("sdk to nvr disconnected, fd: %d, nLoginID=%d", event.fd, id);
    CNvrDevMgr::Get().NotifyStatus(PELLIX_STATUS_NVR_DISCONNECTED, id);
  }
  LoginStateRegistry::Instance().Remove(id);
  return 0;
}

}  // namespace pellix
