// The caller's side of a playback: start, seek, control and stop.

#include <functional>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/base/stopwatch.h"
#include "protocol/message_ids.h"
#include "sdk/links/link_start.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/sdk_global_data_module.h"
#include "sdk/streams/stream_module.h"

namespace pellix {
namespace {

constexpr Right kPlaybackRight{0, 23};
// The recorder may have to search its disks first.
constexpr uint32_t kStartByTimeWaitMs = 40000;

int StartPlayback(int login_id, const LinkStart& start, int* link_id) {
  if (const int result = CheckRight(login_id, kPlaybackRight)) return result;
  const int result = SendRequestAndWaitData(login_id, start, link_id);
  if (result != 0) {
    LOG_AS(start.operation, kLogError, " error:login playback WaitReqReturn failed ret=%d %d",
           result, platform::LastSocketError());
  }
  return result;
}

// Sends `request` on the command link, under the id that the recorder gave the stream. `prepare`
// runs only if the request is about to go.
int SendControl(
    const char* operation, uint32_t link_id, PendingRequest request,
    const std::function<void(IConnection& stream, PendingRequest&)>& prepare = nullptr) {
  const ConnectionRef stream = Sessions().GetOpenConnection(link_id);
  CDataLinkData* link = stream ? LinkOf(*stream) : nullptr;
  if (!link) return ERR_NO_CONNECTION;
  const LinkTurn turn(LoginIdOf(link_id), g_nReqTimeOut, operation, request.msg_id);
  if (turn.error()) return turn.error();
  if (link->GetState() == LinkState::kEnded) return ERR_NO_CONNECTION;
  // Without an id of its own for the stream the recorder could never answer.
  if (link->GetServerLinkId() < 1) return ERR_WAIT_TIMEOUT;
  if (prepare) prepare(*stream, request);
  return turn.SendMsgWait(std::move(request), link->GetServerLinkId());
}

// What the stream sends until the recorder's answer is from the old position, and is dropped.
int Seek(const char* operation, uint32_t link_id, int msg_id, NvrMsg::PlaybackControlCode code,
         uint64_t position) {
  NvrMsg::ReqControlMsg control;
  control.set_code(code);
  control.set_param2(position);
  const bool moves_count = code == NvrMsg::PlaybackControlFilePos;
  const auto prepare = [&](IConnection& stream, PendingRequest& request) {
    CDataLinkData& link = *LinkOf(stream);
    link.SetDropping(true);
    const uint64_t before = moves_count ? link.recv_bytes().exchange(position) : 0;
    // On the worker that reads the answer, so that nothing after it is dropped or miscounted. The
    // mark is taken there because the recorder sends from the old position until it answers, and
    // a callback may keep the stream's worker from all that for a while yet.
    request.on_done = [&link, &stream, moves_count, position, before](int result) {
      if (result == 0) link.stale_mark() = stream.MarkArrived();
      if (moves_count) link.recv_bytes() = result == 0 ? position : before;
      link.SetDropping(false);
    };
  };
  return SendControl(operation, link_id, {msg_id, &control}, prepare);
}

}  // namespace

int CSdkCpp::SdkStartPlaybackStreamByFile(int login_id, NvrMsg::ReqStartPlaybackStreamFile& request,
                                          const LinkCallbacks& callbacks, int* link_id) {
  const Stopwatch stopwatch;
  const int result =
      StartPlayback(login_id,
                    {"CSdkCpp::SdkStartPlaybackStreamByFile", REQ_START_PLAYBACK_BY_FILE, request,
                     *request.mutable_user_info(), g_nReqTimeOut, callbacks},
                    link_id);
  LOG_INFO("start playback by file %s ret=%d, id=%d, cost=%d ms",
           UInt64ToString(request.file_id()).c_str(), result, result == 0 ? *link_id : 0,
           stopwatch.ElapsedMs());
  return result;
}

int CSdkCpp::SdkStartPlaybackStreamByTime(int login_id, NvrMsg::ReqStartPlaybackStreamTime& request,
                                          const LinkCallbacks& callbacks, int* link_id,
                                          uint64_t* total_size) {
  const Stopwatch stopwatch;
  NvrMsg::AckMsg ack;
  const int result =
      StartPlayback(login_id,
                    {"CSdkCpp::SdkStartPlaybackStreamByTime", REQ_START_PLAYBACK_BY_TIME, request,
                     *request.mutable_user_info(), kStartByTimeWaitMs, callbacks, &ack},
                    link_id);
  if (result != 0) return result;
  if (total_size) *total_size = SizeIn(ack);
  LOG_INFO("start playback by time chid=%d, ret=%d, id=%d, cost=%d ms", request.chid(), result,
           *link_id, stopwatch.ElapsedMs());
  return 0;
}

int CSdkCpp::SdkStopPlaybackStream(int link_id) {
  const auto report = [](const char* operation, int fd, uint32_t id, int cost_ms) {
    LOG_AS(operation, kLogError, " error:stop playback fd=%d, id: %d, cost time:%d ms", fd, id,
           cost_ms);
  };
  return StopStream(link_id, {"CSdkCpp::SdkStopPlaybackStream", REQ_STOP_PLAYBACK, g_nReqTimeOut,
                              CLOSE_REASON_PLAYBACK_STOP, report});
}

int CSdkCpp::SdkSetPlaybackFilePos(int link_id, uint64_t position) {
  const Stopwatch stopwatch;
  const int result = Seek("CSdkCpp::SdkSetPlaybackFilePos", link_id, REQ_SET_PLAYBACK_FILE_POS,
                          NvrMsg::PlaybackControlFilePos, position);
  LOG_INFO("set playback file pos id: %d, ret=%d,cost time:%d ms", link_id, result,
           stopwatch.ElapsedMs());
  return result;
}

int CSdkCpp::SdkSetPlaybackTimePos(int link_id, uint64_t position) {
  const Stopwatch stopwatch;
  const int result = Seek("CSdkCpp::SdkSetPlaybackTimePos", link_id, REQ_SET_PLAYBACK_TIME_POS,
                          NvrMsg::PlaybackControlTimePos, position);
  LOG_INFO("set playback time pos id: %d, ret=%d, cost time:%d ms", link_id, result,
           stopwatch.ElapsedMs());
  return result;
}

int CSdkCpp::SdkPlaybackControl(int link_id, const NvrMsg::ReqControlMsg& control,
                                NvrMsg::AckMsg* ack) {
  const Stopwatch stopwatch;
  const int result =
      SendControl("CSdkCpp::SdkPlaybackControl", link_id, {REQ_PLAYBACK_CONTROL, &control, ack});
  LOG_INFO("set playback control id: %d, ret=%d, cost time:%d ms", link_id, result,
           stopwatch.ElapsedMs());
  return result;
}

}  // namespace pellix
