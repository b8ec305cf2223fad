#include "api/export_forms.h"
#include "pellix/alarms.h"
#include "sdk/runtime/registrations.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

enum DetectionType { kMotion, kVideoLoss, kBlind };

// The Get and the Set read an unknown type differently, and applications may rely on either.
MessageId GetDetectionId(int type, int flag) {
  switch (type) {
    case kMotion:
      return Select(flag, REQ_GET_VIDEO_DETECT_PARAM, REQ_GET_VIDEO_DETECT_PARAM_ALT);
    case kVideoLoss:
      return Select(flag, REQ_GET_VIDEO_LOSS_PARAM, REQ_GET_VIDEO_LOSS_PARAM_ALT);
    default:
      return Select(flag, REQ_GET_VIDEO_BLIND_PARAM, REQ_GET_VIDEO_BLIND_PARAM_ALT);
  }
}

MessageId SetDetectionId(int type) {
  switch (type) {
    case kVideoLoss:
      return REQ_SET_VIDEO_LOSS_PARAM;
    case kBlind:
      return REQ_SET_VIDEO_BLIND_PARAM;
    default:
      return REQ_SET_VIDEO_DETECT_PARAM;
  }
}

}  // namespace

int PELLIX_CALL Pellix_ListenStartOneNvr(int loginID) {
  return Command(__func__, loginID, REQ_START_ALARM_LISTEN,
                 Built<NvrAlarmListenInfo>([&](auto& body) {
                   const AlarmReceiver receiver = Registrations::Get().alarm.Get();
                   body.set_user_id(loginID);
                   body.set_server_id(0);
                   body.set_server_port(receiver.port);
                   body.set_server_ip(IpToString(receiver.address));
                 }));
}

int PELLIX_CALL Pellix_ListenStopOneNvr(int loginID) {
  return Restore(__func__, loginID, REQ_STOP_ALARM_LISTEN);
}

int PELLIX_CALL Pellix_GetVideoChannelDetectParam(int loginID, int channel, int type, char* out,
                                                  unsigned* ioLen, int flag) {
  return GetWith(__func__, loginID, GetDetectionId(type, flag), ChannelParam(channel),
                 ACK_FIELD(video_detect_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetVideoChannelDetectParam(int loginID, int type, const char* json) {
  return Set<ReqSetVideoChannelDetectInfo>(
      __func__, loginID,
      Request(SetDetectionId(type))
          .Reporting(REPORT(kLogError, " error:set video detect ret: %d", result)),
      json);
}

int PELLIX_CALL Pellix_RestoreVideoChannelDetectParam(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_VIDEO_DETECT_PARAM);
}

int PELLIX_CALL Pellix_GetNvrVideodetectParam(int loginID, int channel, char* out, unsigned* ioLen,
                                              int flag) {
  return GetWith(__func__, loginID,
                 Select(flag, REQ_GET_VIDEO_DETECT_PARAM, REQ_GET_VIDEO_DETECT_PARAM_ALT),
                 ChannelParam(channel), ACK_FIELD(video_detect_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrVideodetectParam(int loginID, const char* json) {
  return Set<ReqSetVideoChannelDetectInfo>(__func__, loginID, REQ_SET_VIDEO_DETECT_PARAM, json);
}

int PELLIX_CALL Pellix_GetNvrVideoLossParam(int loginID, int channel, char* out, unsigned* ioLen,
                                            int flag) {
  return GetWith(__func__, loginID,
                 Select(flag, REQ_GET_VIDEO_LOSS_PARAM, REQ_GET_VIDEO_LOSS_PARAM_ALT),
                 ChannelParam(channel), ACK_FIELD(video_detect_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrVideoLossParam(int loginID, const char* json) {
  return Set<ReqSetVideoChannelDetectInfo>(__func__, loginID, REQ_SET_VIDEO_LOSS_PARAM, json);
}

int PELLIX_CALL Pellix_GetNvrVideoBlindParam(int loginID, int channel, char* out, unsigned* ioLen,
                                             int flag) {
  return GetWith(__func__, loginID,
                 Select(flag, REQ_GET_VIDEO_BLIND_PARAM, REQ_GET_VIDEO_BLIND_PARAM_ALT),
                 ChannelParam(channel), ACK_FIELD(video_detect_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrVideoBlindParam(int loginID, const char* json) {
  return Set<ReqSetVideoChannelDetectInfo>(__func__, loginID, REQ_SET_VIDEO_BLIND_PARAM, json);
}

int PELLIX_CALL Pellix_GetCameraAlarmDetectParam(int loginID, int channel, char* out,
                                                 unsigned* ioLen, int flag) {
  return GetWith(__func__, loginID,
                 Request(Select(flag, REQ_GET_CAMERA_ALARM_PARAM, REQ_GET_CAMERA_ALARM_PARAM_ALT))
                     .Requiring(out),
                 AlarmParam(channel), ACK_FIELD(alarm_in_param), out, ioLen);
}

int PELLIX_CALL Pellix_SetCameraAlarmDetectParam(int loginID, const char* json) {
  return Set<ReqSetAlarmInDetectInfo>(__func__, loginID, REQ_SET_CAMERA_ALARM_PARAM, json);
}

int PELLIX_CALL Pellix_GetAlarmInDetectParam(int loginID, int channel, char* out, unsigned* ioLen,
                                             int flag) {
  return GetWith(
      __func__, loginID,
      Request(Select(flag, REQ_GET_ALARM_IN_PARAM, REQ_GET_ALARM_IN_PARAM_ALT)).Requiring(out),
      AlarmParam(channel), ACK_FIELD(alarm_in_param), out, ioLen);
}

int PELLIX_CALL Pellix_SetAlarmInDetectParam(int loginID, const char* json) {
  return Set<ReqSetAlarmInDetectInfo>(__func__, loginID, REQ_SET_ALARM_IN_PARAM, json);
}

int PELLIX_CALL Pellix_RestoreAlarmInDetectParam(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_ALARM_IN_PARAM);
}

int PELLIX_CALL Pellix_GetNvrAlarmOutDetectConfig(int loginID, int channel, char* out,
                                                  unsigned* ioLen, int flag) {
  return GetWith(__func__, loginID,
                 Select(flag, REQ_GET_ALARM_IN_PARAM, REQ_GET_ALARM_IN_PARAM_ALT),
                 AlarmParam(channel), ACK_FIELD(alarm_in_param), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrAlarmOutDetectConfig(int loginID, const char* json) {
  return Set<ReqSetAlarmInDetectInfo>(__func__, loginID, REQ_SET_ALARM_IN_PARAM, json);
}

int PELLIX_CALL Pellix_GetNvrAlarmOutStrategy(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID,
             Select(flag, REQ_GET_ALARM_OUT_STRATEGY, REQ_GET_ALARM_OUT_STRATEGY_ALT),
             ACK_FIELD(alarm_out_param), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrAlarmOutStrategy(int loginID, const char* json) {
  return Set<ReqSetAlarmOutStrategyParam>(__func__, loginID, REQ_SET_ALARM_OUT_STRATEGY, json);
}

int PELLIX_CALL Pellix_GetNvrAlarmOutStatus(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_NVR_ALARM_OUT_STATUS, ACK_FIELD(alarm_status_list), out,
             ioLen);
}

int PELLIX_CALL Pellix_GetExceptionDetectParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID,
             Select(flag, REQ_GET_EXCEPTION_DETECT, REQ_GET_EXCEPTION_DETECT_ALT),
             ACK_FIELD(exception_detect), out, ioLen);
}

int PELLIX_CALL Pellix_SetExceptionDetectParam(int loginID, const char* json) {
  return Set<ReqSetExceptionInfo>(__func__, loginID, REQ_SET_EXCEPTION_DETECT, json);
}

int PELLIX_CALL Pellix_RestoreExceptionDetectParam(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_EXCEPTION_DETECT);
}

int PELLIX_CALL Pellix_GetNvrExceptionDetectConfig(int loginID, char* out, unsigned* ioLen,
                                                   int flag) {
  return Get(__func__, loginID,
             Select(flag, REQ_GET_EXCEPTION_DETECT, REQ_GET_EXCEPTION_DETECT_ALT),
             ACK_FIELD(exception_detect), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrExceptionDetectConfig(int loginID, const char* json) {
  return Set<ReqSetExceptionInfo>(__func__, loginID, REQ_SET_EXCEPTION_DETECT, json);
}

int PELLIX_CALL Pellix_GetNvrDefenceParam(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_DEFENCE_PARAM, ACK_FIELD(defence_param), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrDefenceParam(int loginID, const char* json) {
  return Set<ReqSetDefenceInfo>(__func__, loginID, REQ_SET_DEFENCE_PARAM, json);
}

int PELLIX_CALL Pellix_GetFacePictureAlarmConfig(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_FACE_PICTURE_ALARM_CONFIG, ACK_FIELD(face_alarm_config),
             out, ioLen);
}

int PELLIX_CALL Pellix_GetFacePictureAlarmConfigByChinID(int loginID, int channel, char* out,
                                                         unsigned* ioLen) {
  const auto element = [&](const AckMsg& ack) {
    const auto& list = ack.face_alarm_config().alarm_info_list();
    return channel >= 0 && channel < list.size() ? &list[channel] : nullptr;
  };
  return Get(__func__, loginID, REQ_GET_FACE_PICTURE_ALARM_CONFIG, element, out, ioLen);
}

int PELLIX_CALL Pellix_SetFacePictureAlarmInfo(int loginID, const char* json) {
  return Set<ReqSetFacePictureAlarmConfig>(__func__, loginID, REQ_SET_FACE_PICTURE_ALARM_CONFIG,
                                           json);
}

int PELLIX_CALL Pellix_GetFacePictureBaseConfig(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_FACE_PICTURE_BASE_CONFIG, ACK_FIELD(face_base_config), out,
             ioLen);
}

int PELLIX_CALL Pellix_SetFacePictureBaseConfig(int loginID, const char* json) {
  return Set<ReqSetFacePictureBaseConfig>(__func__, loginID, REQ_SET_FACE_PICTURE_BASE_CONFIG,
                                          json);
}
