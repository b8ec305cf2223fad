/*
 * Exports that start, steer and stop the SDK's streams: live preview, playback, download and talk.
 * A start gathers the caller's callbacks and user data in a LinkCallbacks; all but talk then go
 * through Start, which turns the JSON into a typed request and gives back a link id. That id is
 * what the position, control and stop calls take. A download is a playback link that is asked to
 * run faster once it is open, so its control, position and stop calls are those of playback.
 */
#include <cstdint>

#include "api/export_forms.h"
#include "pellix/streams.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/sdk_global_data_module.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

constexpr uint32_t kPreviewTimeOuts = 2;
constexpr uint32_t kDownloadSpeed = 8192;
// Higher channels stand for the recorder itself.
constexpr unsigned kLastCameraTalkChannel = 0x10000;

// Sets no callback: each caller adds just the ones its kind of link uses, and the rest keep the
// defaults of LinkCallbacks.
LinkCallbacks UserValues(int value1, int value2, void* data) {
  LinkCallbacks callbacks;
  callbacks.user_value1 = value1;
  callbacks.user_value2 = value2;
  callbacks.user_data = data;
  return callbacks;
}

LinkCallbacks PlaybackCallbacks(PellixDataCallback on_data, PellixEndCallback on_end, int value1,
                                int value2, void* data) {
  LinkCallbacks callbacks = UserValues(value1, value2, data);
  callbacks.data = on_data;
  callbacks.end = on_end;
  return callbacks;
}

// Type is the request that the JSON must describe, and `start` is the SDK call that opens the link
// with it. The lambdas capture by reference, so everything has to run before this returns.
template <class Type>
int Start(const char* name, int login_id, const char* json, int* link_id,
          FunctionRef<int(Type& request, int* id)> start) {
  return RunExport(name, login_id != 0 && json && link_id, [&] {
    Type request;
    // A failed conversion returns here, before the SDK is asked for a link, so there is nothing to
    // close.
    if (!json2pb(request, json, Bytes::kBase64)) return ERR_JSON_CONVERT;
    // `start` writes to the id that HandOutLink supplies, not to the caller's link_id, which is
    // handed to HandOutLink separately.
    return HandOutLink([&](int* id) { return start(request, id); }, link_id);
  });
}

int StartByFile(const char* name, int login_id, const char* json, const LinkCallbacks& callbacks,
                int* link_id) {
  return Start<ReqStartPlaybackStreamFile>(
      name, login_id, json, link_id, [&](auto& request, int* id) {
        return CSdkCpp::SdkStartPlaybackStreamByFile(login_id, request, callbacks, id);
      });
}

// A download that stays at playback speed still works, so nothing here may fail its start.
void AskForDownloadSpeed(const char* name, int link_id) {
  // The result is dropped on purpose: the caller goes on to return the result of the start itself.
  RunExport(name, true, [&] {
    ReqControlMsg control;
    control.set_code(PlaybackControlSpeed);
    control.set_param1(kDownloadSpeed);
    return Outcome::Unlogged(CSdkCpp::SdkPlaybackControl(link_id, control, nullptr));
  });
}

}  // namespace

int PELLIX_CALL Pellix_VideoTranspondStart(int loginID, PellixDataCallback callback,
                                           const char* json, int userValue1, int userValue2,
                                           void* userData, int* linkID) {
  LinkCallbacks callbacks = UserValues(userValue1, userValue2, userData);
  callbacks.data = callback;
  return Start<ReqStartPreviewStream>(__func__, loginID, json, linkID, [&](auto& request, int* id) {
    return CSdkCpp::SdkStartPreviewStream(loginID, request, callbacks, id,
                                          TimeOuts(kPreviewTimeOuts));
  });
}

// Differs from Pellix_VideoTranspondStart in filling no_head in place of data, and in passing no
// time-outs to the SDK.
int PELLIX_CALL Pellix_VideoTranspondStartWithoutQorxhead(int loginID,
                                                          PellixNoHeadCallback callback,
                                                          const char* json, int userValue1,
                                                          int userValue2, void* userData,
                                                          int* linkID) {
  LinkCallbacks callbacks = UserValues(userValue1, userValue2, userData);
  callbacks.no_head = callback;
  return Start<ReqStartPreviewStream>(__func__, loginID, json, linkID, [&](auto& request, int* id) {
    return CSdkCpp::SdkStartPreviewStreamNoQorxHead(loginID, request, callbacks, id);
  });
}

// The stops here set no condition on the id, so even 0 is passed on and the SDK call decides the
// result.
int PELLIX_CALL Pellix_VideoTranspondStop(int linkID) {
  return RunExport(__func__, true, [&] { return CSdkCpp::SdkStopPreviewStream(linkID); });
}

int PELLIX_CALL Pellix_PlayBackStartByFile(int loginID, const char* json, PellixDataCallback onData,
                                           PellixEndCallback onEnd, int userValue1, int userValue2,
                                           void* userData, int* linkID) {
  return StartByFile(__func__, loginID, json,
                     PlaybackCallbacks(onData, onEnd, userValue1, userValue2, userData), linkID);
}

int PELLIX_CALL Pellix_PlayBackStartByTime(int loginID, const char* json, PellixDataCallback onData,
                                           PellixEndCallback onEnd, int userValue1, int userValue2,
                                           void* userData, uint64_t* totalSize, int* linkID) {
  const LinkCallbacks callbacks =
      PlaybackCallbacks(onData, onEnd, userValue1, userValue2, userData);
  return Start<ReqStartPlaybackStreamTime>(
      __func__, loginID, json, linkID, [&](auto& request, int* id) {
        return CSdkCpp::SdkStartPlaybackStreamByTime(loginID, request, callbacks, id, totalSize);
      });
}

// The position comes as two unsigned halves, low before high, and JoinHalves makes them the single
// value that the SDK call takes. Swapping the arguments would still compile.
int PELLIX_CALL Pellix_SetFilePlayBackPos(int linkID, unsigned low, unsigned high) {
  return RunExport(__func__, true,
                   [&] { return CSdkCpp::SdkSetPlaybackFilePos(linkID, JoinHalves(low, high)); });
}

int PELLIX_CALL Pellix_SetTimePlayBackPos(int linkID, unsigned low, unsigned high) {
  return RunExport(__func__, true,
                   [&] { return CSdkCpp::SdkSetPlaybackTimePos(linkID, JoinHalves(low, high)); });
}

int PELLIX_CALL Pellix_PlayBackCtrl(int linkID, const char* json) {
  // Taken outside the lambda, because inside it __func__ would name the lambda's own call operator
  // and the log would lose the export's name.
  const char* const name = __func__;
  return RunExport(name, linkID != 0 && json, [&] {
    ReqControlMsg control;
    if (!json2pb(control, json, Bytes::kBase64)) return ERR_JSON_CONVERT;
    AckMsg ack;
    const int result = CSdkCpp::SdkPlaybackControl(linkID, control, &ack);
    // Logged whether the control succeeded or not, but not when the JSON failed to convert, as
    // that has already returned. The ack is received and its content is not passed to the caller.
    LOG_AS(name, kLogNotice, ":REQ_PLAYBACK_CONTROL code: %d ret:%d",
           static_cast<int>(control.code()), result);
    return result;
  });
}

// The position is the number of bytes received on the link, not a time or a frame.
int64_t PELLIX_CALL Pellix_PlayBackGetPos(int linkID) {
  int64_t position = 0;
  const auto read = [&] {
    position = static_cast<int64_t>(CSdkGlobalDataModule::Instance().GetLinkRecvBytes(linkID));
    return 0;
  };
  // The count travels through the captured variable and RunExport's result is dropped, since a
  // count such as 5,000,000,000 would not fit in an int. If `read` never runs, the initial 0 is
  // returned.
  RunExport(__func__, true, read, /*result_when_stopped=*/0);
  return position;
}

int PELLIX_CALL Pellix_PlayBackStop(int linkID) {
  return RunExport(__func__, true, [&] { return CSdkCpp::SdkStopPlaybackStream(linkID); });
}

// The reserved arguments are ignored, and the callbacks get 0 for both user values.
int PELLIX_CALL Pellix_DownloadStart(int loginID, const char* json, PellixDataCallback onData,
                                     PellixEndCallback onEnd, int /*reserved1*/, void* userData,
                                     int /*reserved2*/, int* linkID) {
  const int result = StartByFile(__func__, loginID, json,
                                 PlaybackCallbacks(onData, onEnd, 0, 0, userData), linkID);
  // The speed request needs an open link, so it comes after the start. Reading *linkID relies on a
  // null linkID having been refused with a nonzero result.
  if (result == 0) AskForDownloadSpeed(__func__, *linkID);
  return result;
}

int PELLIX_CALL Pellix_DownloadStartByTime(int loginID, const char* json, PellixDataCallback onData,
                                           PellixEndCallback onEnd, int /*reserved1*/,
                                           void* userData, int /*reserved2*/, uint64_t* totalSize,
                                           int* linkID) {
  // Repeats the checks of the playback export it calls, so that a bad argument is handled under
  // this export's name.
  const int result = RunExport(__func__, loginID != 0 && json && linkID, [&] {
    return Pellix_PlayBackStartByTime(loginID, json, onData, onEnd, 0, 0, userData, totalSize,
                                      linkID);
  });
  if (result == 0) AskForDownloadSpeed(__func__, *linkID);
  return result;
}

// Runs wholly as the playback export, so its log lines carry the name Pellix_PlayBackCtrl.
int PELLIX_CALL Pellix_DownloadCtrl(int linkID, const char* json) {
  return Pellix_PlayBackCtrl(linkID, json);
}

int64_t PELLIX_CALL Pellix_DownloadGetPos(int linkID) { return Pellix_PlayBackGetPos(linkID); }

int PELLIX_CALL Pellix_DownloadStop(int linkID) { return Pellix_PlayBackStop(linkID); }

int PELLIX_CALL Pellix_TalkStart(int loginID, unsigned channel, int flag,
                                 PellixTalkCallback callback, void* userData, int* talkID) {
  // Unlike the other starts, this one takes no JSON, requires userData to be non-null, and lets
  // the SDK write talkID directly.
  return RunExport(__func__, loginID != 0 && userData && talkID, [&] {
    ReqStartNetTalk request;
    // The limit itself still counts as a camera: 65536 gives true and 65537 gives false. The
    // channel number is sent unchanged in both cases.
    request.set_talk_to_ipc(channel <= kLastCameraTalkChannel);
    request.set_chid(channel);
    LinkCallbacks callbacks;
    callbacks.talk = callback;
    callbacks.talk_flag = flag;
    callbacks.user_data = userData;
    return CSdkCpp::SdkStartNetTalk(loginID, request, callbacks, talkID);
  });
}

int PELLIX_CALL Pellix_TalkStop(int talkID) {
  return RunExport(__func__, true, [&] { return CSdkCpp::SdkStopNetTalk(talkID); });
}

int PELLIX_CALL Pellix_SetVolume(int talkID, int /*volume*/) {
  return RunWithoutRuntime(__func__, talkID != 0, [] { return 0; });
}
