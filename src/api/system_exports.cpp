/*
 * Exports that read, write and restore the recorder's settings, each as one request on a login. A
 * getter names a request id and the ack field that holds the answer, which goes to the caller's
 * buffer `out` with its length in ioLen. A setter names the message type that its JSON must
 * convert to. Where a getter takes a flag, Select picks one of two request ids and the same ack
 * field is read for both. Only the function-state pair builds its JSON or its request body by
 * hand.
 */
#include <cstdint>

#include "api/export_forms.h"
#include "pellix/system.h"

using namespace NvrMsg;
using namespace pellix;

int PELLIX_CALL Pellix_GetNvrSysConfig(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_NVR_SYS_INFO, ACK_FIELD(nvr_sys_info), out, ioLen);
}

int PELLIX_CALL Pellix_GetNvrVersionConfig(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_NVR_VERSION, ACK_FIELD(nvr_version), out, ioLen);
}

int PELLIX_CALL Pellix_GetNvrCommonConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_NVR_COMMON_INFO, REQ_GET_NVR_COMMON_INFO_ALT),
             ACK_FIELD(nvr_common_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrCommonConfig(int loginID, const char* json) {
  return Set<ReqSetNvrCommonInfo>(__func__, loginID, REQ_SET_NVR_COMMON_INFO, json);
}

int PELLIX_CALL Pellix_RestoreNvrCommonConfig(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_NVR_COMMON_INFO);
}

// There is no request of its own for this state: it asks for the whole common configuration and
// passes on two of its members.
int PELLIX_CALL Pellix_GetNvrFuncState(int loginID, char* out, unsigned* ioLen, int flag) {
  const MessageId id = Select(flag, REQ_GET_NVR_COMMON_INFO, REQ_GET_NVR_COMMON_INFO_ALT);
  return Ask(__func__, loginID, Request(id).Requiring(ioLen), {}, [&](const AckMsg& ack) {
    // Without this check, an answer that lacks the message would be read as default values and
    // reported as real settings.
    if (!ack.has_nvr_common_info()) return ERR_ACK_NO_DATA;
    const NvrCommonParam& common = ack.nvr_common_info();
    JsonObjectWriter state;
    // The casts make both values plain integers in the JSON, whatever type the message gives them.
    state.Add("sync_ipc_time", static_cast<int32_t>(common.sync_ipc_time()));
    state.Add("motion_detect_opt", static_cast<int32_t>(common.motion_detect_opt()));
    return CopyOut(state.Finish(), out, ioLen);
  });
}

int PELLIX_CALL Pellix_SetNvrFuncState(int loginID, const char* json) {
  return Command(__func__, loginID, Request(REQ_SET_NVR_COMMON_INFO).Requiring(json),
                 Converted<ReqSetNvrCommonInfo>([&](auto& body) {
                   // The JSON goes through this smaller message first, so the two fields below are
                   // the only ones of the common configuration that a caller can set here.
                   NvrFuncState state;
                   if (!json2pb(state, json, Bytes::kBase64)) return false;
                   // Both fields are set without asking whether the JSON held them, so one that
                   // conversion lets pass as absent is sent with its default value.
                   body.set_sync_ipc_time(state.sync_ipc_time());
                   body.set_motion_detect_opt(state.motion_detect_opt());
                   return true;
                 }));
}

// The channel goes out as the request's parameter and its range is not checked here.
int PELLIX_CALL Pellix_GetVideoChannelParam(int loginID, int channel, char* out, unsigned* ioLen) {
  return GetWith(__func__, loginID, REQ_GET_VIDEO_CHANNEL_PARAM, ChannelParam(channel),
                 ACK_FIELD(video_channel_info), out, ioLen);
}

// Has no channel argument, unlike the getter, so the JSON is the only place where the caller can
// name one.
int PELLIX_CALL Pellix_SetVideoChannelParam(int loginID, const char* json) {
  return Set<ReqSetVideoChannelInfo>(__func__, loginID, REQ_SET_VIDEO_CHANNEL_PARAM, json);
}

int PELLIX_CALL Pellix_GetVideoEncoderChannelParam(int loginID, int channel, char* out,
                                                   unsigned* ioLen) {
  return GetWith(__func__, loginID, REQ_GET_VIDEO_ENCODER_PARAM, ChannelParam(channel),
                 ACK_FIELD(video_encode_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetVideoEncoderChannelParam(int loginID, const char* json) {
  return Set<ReqSetVideoEncoderInfo>(__func__, loginID, REQ_SET_VIDEO_ENCODER_PARAM, json);
}

int PELLIX_CALL Pellix_GetNvrPreviewParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID,
             Select(flag, REQ_GET_NVR_PREVIEW_PARAM, REQ_GET_NVR_PREVIEW_PARAM_ALT),
             ACK_FIELD(preview_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrPreviewParam(int loginID, const char* json) {
  return Set<ReqSetPreviewInfo>(__func__, loginID, REQ_SET_NVR_PREVIEW_PARAM, json);
}

// Carries no settings: the request id alone says what to restore.
int PELLIX_CALL Pellix_RestoreNvrPreviewParam(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_PREVIEW_PARAM);
}

int PELLIX_CALL Pellix_GetNvrDisplayMode(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_DISPLAY_MODE, REQ_GET_DISPLAY_MODE_ALT),
             ACK_FIELD(nvr_display_mode), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrDisplayMode(int loginID, const char* json) {
  return Set<ReqSetNvrDisplayMode>(__func__, loginID, REQ_SET_DISPLAY_MODE, json);
}

int PELLIX_CALL Pellix_GetNvrPhonescreenParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_PHONE_PARAM, REQ_GET_PHONE_PARAM_ALT),
             ACK_FIELD(phone_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrPhonescreenParam(int loginID, const char* json) {
  return Set<ReqSetPhoneInfo>(__func__, loginID, REQ_SET_PHONE_PARAM, json);
}
