/*
 * Starts and stops live video for the application and carries its packets to the callbacks. A
 * start checks the right to the channel, sends the request and waits, while the answer handlers,
 * on the stream's worker, settle that wait through OnStartAnswer. Data handlers pass through
 * OnData to the base class's Receive, which puts datagrams in order and comes back through
 * Deliver. A stop is left to StopStream, which sends it on the command link and closes the
 * stream's own link.
 */
#include "sdk/streams/sdk_preview_module.h"

#include "framework/base/file_log.h"
#include "framework/base/stopwatch.h"
#include "protocol/message_ids.h"
#include "sdk/links/link_start.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/streams/media_frame.h"

namespace pellix {
namespace {

// That entry of the right list has one character for each channel.
constexpr int kPreviewRightEntry = 3;
// Passed in StreamStop to the turn that SendStop takes on the command link. A start has its own
// limit, from the caller or from g_nReqTimeOut.
constexpr uint32_t kStopWaitMs = 5000;

int StartPreview(const char* operation, int login_id, int msg_id,
                 NvrMsg::ReqStartPreviewStream& request, const LinkCallbacks& callbacks,
                 int* link_id, uint32_t timeout_ms) {
  // A non-zero result ends the start before anything is sent, and *link_id then keeps whatever the
  // caller had in it.
  if (const int result = CheckRight(login_id, {kPreviewRightEntry, request.chid()})) return result;
  const int result = SendRequestAndWaitData(
      login_id, {operation, msg_id, request, *request.mutable_user_info(), timeout_ms, callbacks},
      link_id);
  if (result != 0) {
    LOG_AS(operation, kLogError, " error:login preview WaitReqReturn failed ret=%d %d", result,
           platform::LastSocketError());
  }
  return result;
}

}  // namespace

int CSdkCpp::SdkStartPreviewStream(int login_id, NvrMsg::ReqStartPreviewStream& request,
                                   const LinkCallbacks& callbacks, int* link_id,
                                   uint32_t timeout_ms) {
  const Stopwatch stopwatch;
  const int result =
      StartPreview("CSdkCpp::SdkStartPreviewStream", login_id, REQ_START_PREVIEW_STREAM, request,
                   callbacks, link_id, timeout_ms);
  // *link_id is read only after a success, since a refused right leaves it unwritten; a failure
  // logs 0 in its place. The time covers the right check as well as the wait.
  LOG_INFO("start get preview chid=%d:%d loginid=%d ret=%d, cost time:%d ms", request.chid(),
           request.rate_type(), result == 0 ? *link_id : 0, result, stopwatch.ElapsedMs());
  return result;
}

// The caller cannot set a timeout here. The link needs a no_head callback, or its first data
// packet closes it.
int CSdkCpp::SdkStartPreviewStreamNoQorxHead(int login_id, NvrMsg::ReqStartPreviewStream& request,
                                             const LinkCallbacks& callbacks, int* link_id) {
  const int result = StartPreview("CSdkCpp::SdkStartPreviewStreamNoQorxHead", login_id,
                                  REQ_START_PREVIEW_STREAM_NO_QORX_HEAD, request, callbacks,
                                  link_id, g_nReqTimeOut);
  LOG_INFO("begin SendMsg REQ_START_PREVIEW_STREAM_NO_QORX_HEAD ,SendRequestAndWaitData ret=%d",
           result);
  return result;
}

int CSdkCpp::SdkStopPreviewStream(int link_id) {
  // Captures nothing, as it has to convert to the plain function pointer in StreamStop.
  const auto report = [](const char* operation, int fd, uint32_t id, int cost_ms) {
    LOG_AS(operation, kLogError, " error:stop preview fd=%d id: %d, cost time:%d ms", fd, id,
           cost_ms);
  };
  // ignores_answer keeps its default, false, so a stop that the recorder refuses returns that
  // error, although the link is closed all the same.
  return StopStream(link_id, {"CSdkCpp::SdkStopPreviewStream", REQ_STOP_PREVIEW_STREAM, kStopWaitMs,
                              CLOSE_REASON_PREVIEW_STOP, report});
}

// Execute looks for overdue packets under these ids only; a kind of data left out here would get
// no release by time.
CSdkPreviewModule::CSdkPreviewModule()
    : StreamModule("CSdkPreviewModule", {DATA_PREVIEW_STREAM, DATA_PREVIEW_STREAM_NO_QORX_HEAD}) {}

int CSdkPreviewModule::Init() {
  HandleMsg(ACK_START_PREVIEW_STREAM, OnAckStartPreview);
  HandleMsg(ACK_START_PREVIEW_STREAM_NO_QORX_HEAD, OnAckStartPreviewNoQorxHead);
  HandleMsg(ACK_STOP_PREVIEW_STREAM, OnAckStopPreview);
  // The data handlers are bound to the object through Own because they lead to Receive and the
  // virtual Deliver. The answer handlers are static and need only the connection.
  HandleMsg(DATA_PREVIEW_STREAM, Own(&CSdkPreviewModule::OnDataPreviewStream));
  HandleMsg(DATA_PREVIEW_STREAM_NO_QORX_HEAD,
            Own(&CSdkPreviewModule::OnDataPreviewStreamNoQorxHead));
  for (const int id :
       {ACK_PTZ_CONTROL, ACK_PTZ_3D_ZOOM, ACK_PTZ_CRUISE_START, ACK_PTZ_CRUISE_STOP}) {
    HandleMsg(id, OnAckPtzControl);
  }
  return 0;
}

// A late answer and an unusable one close the link with different reasons, so the two can be told
// apart afterwards.
int CSdkPreviewModule::OnAckStartPreview(IConnection& connection, const CMsgPackage& package) {
  return OnStartAnswer(connection, package,
                       {"CSdkPreviewModule::OnAckStartPreview", "preview",
                        CLOSE_REASON_PREVIEW_ACK_LATE, CLOSE_REASON_PREVIEW_ACK_BAD});
}

int CSdkPreviewModule::OnAckStartPreviewNoQorxHead(IConnection& connection,
                                                   const CMsgPackage& package) {
  // The last value replaces the default kAnswerUnclaimed, so an unusable answer to this kind of
  // start counts as refused.
  return OnStartAnswer(
      connection, package,
      {"CSdkPreviewModule::OnAckStartPreviewNoQorxHead", "preview", CLOSE_REASON_NO_HEAD_ACK_LATE,
       CLOSE_REASON_NO_HEAD_ACK_BAD, kAnswerRefused});
}

// The result is fixed, whereas a PTZ answer returns the verdict of TakeAck. The link data is only
// logged here and may be null.
int CSdkPreviewModule::OnAckStopPreview(IConnection& connection, const CMsgPackage& package) {
  TakeBareAck(connection, package);
  LOG_INFO("Stop Preview fd! %d, p=%p, pLinkData=%p", connection.GetFd(), Address(&connection),
           Address(LinkOf(connection)));
  return kAnswerTaken;
}

int CSdkPreviewModule::OnAckPtzControl(IConnection& connection, const CMsgPackage& package) {
  LOG_INFO("OnAckPtzControl nMsgID=%d fd! %d, seq=%d", package.GetMsgId(), connection.GetFd(),
           package.GetSeq());
  return TakeAck({"CSdkPreviewModule::OnAckPtzControl", AnswerLog::kMsgIdAndSeq}, connection,
                 package);
}

int CSdkPreviewModule::OnDataPreviewStream(IConnection& connection, const CMsgPackage& package) {
  const CDataLinkData* link = LinkOf(connection);
  // Receive raises the count after this test. Packets that come before the link is running are not
  // counted, so the line can appear for more than one of them.
  if (link && connection.GetDataStatistics().packets == 0) {
    LOG_AT(kLogError, ":preview first packet received , fd=%d, clientID=%d, cost time=%d ms",
           connection.GetFd(), link->GetId(), link->AgeMs());
  }
  return OnData(connection, package, CLOSE_REASON_STREAM_NO_LINK_DATA, kAnswerRefused);
}

int CSdkPreviewModule::OnDataPreviewStreamNoQorxHead(IConnection& connection,
                                                     const CMsgPackage& package) {
  // Without this callback Deliver would drop every packet, so the stream is closed instead. A
  // connection without link data falls through to OnData, which closes it with a reason of its
  // own.
  if (CDataLinkData* link = LinkOf(connection); link && !link->gate().Get().no_head) {
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_NO_HEAD_NO_CALLBACK);
    return kAnswerRefused;
  }
  return OnData(connection, package, CLOSE_REASON_NO_HEAD_NO_LINK_DATA, kAnswerUnclaimed);
}

int CSdkPreviewModule::OnData(IConnection& connection, const CMsgPackage& package,
                              CloseReason without_link_data, HandlerResult after_end) {
  const CDataLinkData* link = LinkOf(connection);
  if (!link) {
    LOG_ERROR("preview video no call back , stop, fd=%d, linkData=%p, p=%p ", connection.GetFd(),
              Address(link), Address(&connection));
    connection.CloseConnection(CloseMode::kForce, without_link_data);
    return kNoLinkData;
  }
  // Read once, so that both tests below judge the same value even if another thread ends the link
  // in between.
  const LinkState state = link->GetState();
  if (state == LinkState::kEnded) {
    LOG_ERROR("preview end , stop ");
    return after_end;
  }
  // In a state that is neither running nor ended the packet is dropped, and still reported as
  // taken.
  if (state == LinkState::kRunning) Receive(connection, package);
  return kAnswerTaken;
}

void CSdkPreviewModule::Deliver(CDataLinkData& link, const CMsgPackage& package) {
  const std::string_view body = package.GetBody();
  if (package.GetMsgId() == DATA_PREVIEW_STREAM) {
    // Number 1 alone gives PELLIX_DATA_FIRST; 2, 3 and so on give PELLIX_DATA_NEXT. If packet 1 is
    // lost, the callback sees no first block.
    DeliverStreamData(link, package.GetSeq() == 1 ? PELLIX_DATA_FIRST : PELLIX_DATA_NEXT, body);
  } else if (const CallbackGate::Pass pass(link.gate()); pass && pass->no_head) {
    // The pass stays in scope until the callback returns. A shut gate gives no pass, and the
    // packet is then dropped.
    pass->no_head(static_cast<int>(link.GetId()), body.data(), package.GetBodyLen(), 0, 0, 0, 0,
                  pass->user_data);
  }
}

}  // namespace pellix
