#include "sdk/streams/sdk_net_talk_module.h"

#include "framework/base/file_log.h"
#include "protocol/message_ids.h"
#include "sdk/links/link_start.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/streams/talk_audio.h"

namespace pellix {
namespace {

constexpr Right kTalkRight{0, 4};

// The recorder accepted the talk, but the audio did not start.
void WithdrawTalk(const LinkTurn& turn, CDataLinkData& link) {
  if (const int32_t id = link.GetServerLinkId(); id >= 1) {
    turn.connection().SendMsg(REQ_STOP_NET_TALK, nullptr, 0, id);
  }
}

}  // namespace

int CSdkCpp::SdkStartNetTalk(int login_id, NvrMsg::ReqStartNetTalk& request,
                             const LinkCallbacks& callbacks, int* link_id) {
  if (const int result = CheckRight(login_id, kTalkRight)) return result;
  TalkAudio::Instance().Load();
  const int result = SendRequestAndWaitData(
      login_id,
      {"CSdkCpp::SdkStartNetTalk", REQ_START_NET_TALK, request, *request.mutable_user_info(),
       g_nReqTimeOut, callbacks, nullptr, WithdrawTalk},
      link_id);
  LOG_INFO("begin SendMsg REQ_START_NET_TALK ,SendRequestAndWaitData ret=%d", result);
  if (result != 0) {
    LOG_ERROR("start talk WaitReqReturn failed ret=%d %d", result, platform::LastSocketError());
  }
  return result;
}

int CSdkCpp::SdkStopNetTalk(int link_id) {
  const auto deadline = RequestDeadline();
  if (link_id > 0) TalkAudio::Instance().StopDevices();
  // The audio outlives a link that was lost, so it is stopped, and waited for, on its own.
  const std::vector<LinkRef> in_callback = TalkAudio::Instance().Stop(link_id);
  // The talk is over for the application whatever the recorder makes of the request.
  const int result = StopStream(link_id, {"CSdkCpp::SdkStopNetTalk", REQ_STOP_NET_TALK,
                                          g_nReqTimeOut, CLOSE_REASON_TALK_STOP, nullptr,
                                          /*ignores_answer=*/true});
  for (const LinkRef& talk : in_callback) talk->gate().WaitIdle(deadline, /*for_end=*/false);
  return result;
}

CSdkNetTalkModule::CSdkNetTalkModule() : StreamModule("CSdkNetTalkModule", {DATA_NET_TALK_DOWN}) {}

int CSdkNetTalkModule::Init() {
  HandleMsg(ACK_START_NET_TALK, OnActStartNetTalk);
  HandleMsg(ACK_STOP_NET_TALK, OnActStopNetTalk);
  HandleMsg(DATA_NET_TALK_DOWN, Own(&CSdkNetTalkModule::OnNetTalkDataStream));
  return 0;
}

void CSdkNetTalkModule::UnInit() { PRINT_UNINIT(); }

int CSdkNetTalkModule::OnActStartNetTalk(IConnection& connection, const CMsgPackage& package) {
  const StartAnswer answer{"CSdkNetTalkModule::OnActStartNetTalk", "talk",
                           CLOSE_REASON_TALK_ACK_LATE, CLOSE_REASON_TALK_ACK_BAD};
  CDataLinkData* link = LinkAwaitingStart(connection, package, answer);
  if (!link) return TurnedAway(connection);

  // Only the acceptance of a talk that the application is asking for may turn the microphone on.
  NvrMsg::AckMsg ack;
  if (!SafeParseFromArray(ack, package.GetBody()) || ack.nresult() != 0 ||
      !link->IsAwaiting(package.GetSeq(), REQ_START_NET_TALK, nullptr)) {
    return FinishStart(connection, package, answer, link->OnAckRequest(package));
  }
  link->SetServerLinkId(ack.server_link_id());
  LOG_INFO("on Start NetTalk fd! %d, p=%p, pLinkData=%p", connection.GetFd(), Address(&connection),
           Address(link));
  return FinishStart(connection, package, answer,
                     DoStartNetTalk(connection, *link, package.GetSeq()));
}

// Here and not on the caller's thread, so that the speaker is on before the first audio is read.
int CSdkNetTalkModule::DoStartNetTalk(IConnection& connection, CDataLinkData& link, uint32_t seq) {
  TalkAudio& audio = TalkAudio::Instance();
  const int taken = link.SetAckResult(seq, audio.Start(connection));
  // The caller may have given up, or logged out, while the sound device was opening.
  if (taken != 0 || link.GetState() == LinkState::kEnded) audio.Stop(link.GetId());
  return taken;
}

int CSdkNetTalkModule::OnActStopNetTalk(IConnection& connection, const CMsgPackage& package) {
  LOG_INFO("Stop NetTalk fd! %d, p=%p, pLinkData=%p", connection.GetFd(), Address(&connection),
           Address(LinkOf(connection)));
  TakeBareAck(connection, package);
  return kAnswerTaken;
}

int CSdkNetTalkModule::OnNetTalkDataStream(IConnection& connection, const CMsgPackage& package) {
  if (!LinkOf(connection)) {
    LOG_ERROR("NetTalk no call back , stop, fd=%d, linkData=%p, p=%p ", connection.GetFd(),
              Address(nullptr), Address(&connection));
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_STREAM_NO_LINK_DATA);
    return kNoLinkData;
  }
  LOG_INFO("on NetTalk data size=%d, nSeq=%d", package.GetBodyLen(), package.GetSeq());
  Receive(connection, package);
  return kAnswerTaken;
}

void CSdkNetTalkModule::Deliver(CDataLinkData& link, const CMsgPackage& package) {
  const CallbackGate::Pass pass(link.gate());
  if (!pass) return;
  TalkAudio::Instance().Play(link, package.GetBody());
  if (!pass->talk) return;
  pass->talk(static_cast<int>(link.GetId()), package.GetBody().data(), package.GetBodyLen(),
             static_cast<unsigned char>(pass->talk_flag), pass->user_data);
}

}  // namespace pellix
