/* Subscribing to alarms, and the settings that decide what raises one. */
#ifndef PELLIX_ALARMS_H
#define PELLIX_ALARMS_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Subscribes a login to its recorder's alarms, which go to the callback of Pellix_ListenStart. A
 * new login starts unsubscribed, and a refusal changes nothing. */
PELLIX_API int PELLIX_CALL Pellix_ListenStartOneNvr(int loginID);

/* Ends a login's subscription to alarms. A refusal changes nothing. */
PELLIX_API int PELLIX_CALL Pellix_ListenStopOneNvr(int loginID);

/* Reads one kind of a channel's video detection: `type` 0 is motion, 1 video loss, ANY OTHER blind.
 * The Set numbers `type` differently: 3 reads blind detection but writes motion detection. Out:
 * VideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetVideoChannelDetectParam(int loginID, int channel, int type,
                                                             char* out, unsigned* ioLen, int flag);

/* Changes one kind of a channel's video detection: `type` 1 is video loss, 2 blind, ANY OTHER
 * motion, which is not how the Get numbers it. In: ReqSetVideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetVideoChannelDetectParam(int loginID, int type,
                                                             const char* json);

/* Restores the default video detection. */
PELLIX_API int PELLIX_CALL Pellix_RestoreVideoChannelDetectParam(int loginID);

/* Reads a channel's motion detection. Out: VideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrVideodetectParam(int loginID, int channel, char* out,
                                                         unsigned* ioLen, int flag);

/* Changes a channel's motion detection. In: ReqSetVideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrVideodetectParam(int loginID, const char* json);

/* Reads a channel's video-loss detection. Out: VideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrVideoLossParam(int loginID, int channel, char* out,
                                                       unsigned* ioLen, int flag);

/* Changes a channel's video-loss detection. In: ReqSetVideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrVideoLossParam(int loginID, const char* json);

/* Reads a channel's blind detection. Out: VideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrVideoBlindParam(int loginID, int channel, char* out,
                                                        unsigned* ioLen, int flag);

/* Changes a channel's blind detection. In: ReqSetVideoChannelDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrVideoBlindParam(int loginID, const char* json);

/* Reads the detection settings of a camera's alarm. Out: NvrAlarmChannelDetectParam. A NULL `out`
 * gives 3002. */
PELLIX_API int PELLIX_CALL Pellix_GetCameraAlarmDetectParam(int loginID, int channel, char* out,
                                                            unsigned* ioLen, int flag);

/* Changes the detection settings of a camera's alarm. In: ReqSetAlarmInDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetCameraAlarmDetectParam(int loginID, const char* json);

/* Reads the detection settings of an alarm input. Out: NvrAlarmChannelDetectParam. A NULL `out`
 * gives 3002. */
PELLIX_API int PELLIX_CALL Pellix_GetAlarmInDetectParam(int loginID, int channel, char* out,
                                                        unsigned* ioLen, int flag);

/* Changes the detection settings of an alarm input. In: ReqSetAlarmInDetectInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetAlarmInDetectParam(int loginID, const char* json);

/* Restores the default settings of the alarm inputs. */
PELLIX_API int PELLIX_CALL Pellix_RestoreAlarmInDetectParam(int loginID);

/* Despite its name, reads the detection settings of an alarm INPUT. Out:
 * NvrAlarmChannelDetectParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrAlarmOutDetectConfig(int loginID, int channel, char* out,
                                                             unsigned* ioLen, int flag);

/* Despite its name, changes the detection settings of an alarm INPUT. In: ReqSetAlarmInDetectInfo.
 */
PELLIX_API int PELLIX_CALL Pellix_SetNvrAlarmOutDetectConfig(int loginID, const char* json);

/* Reads the strategy of the alarm outputs. Out: NvrAlarmOutStrategyParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrAlarmOutStrategy(int loginID, char* out, unsigned* ioLen,
                                                         int flag);

/* Changes the strategy of the alarm outputs. In: ReqSetAlarmOutStrategyParam. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrAlarmOutStrategy(int loginID, const char* json);

/* Reads the state of the alarm outputs. Out: NvrAlarmOutStatusList. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrAlarmOutStatus(int loginID, char* out, unsigned* ioLen);

/* Reads the exception detection. Out: NvrExceptionDetectParam. */
PELLIX_API int PELLIX_CALL Pellix_GetExceptionDetectParam(int loginID, char* out, unsigned* ioLen,
                                                          int flag);

/* Changes the exception detection. In: ReqSetExceptionInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetExceptionDetectParam(int loginID, const char* json);

/* Restores the default exception detection. */
PELLIX_API int PELLIX_CALL Pellix_RestoreExceptionDetectParam(int loginID);

/* The same as Pellix_GetExceptionDetectParam. Out: NvrExceptionDetectParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrExceptionDetectConfig(int loginID, char* out,
                                                              unsigned* ioLen, int flag);

/* The same as Pellix_SetExceptionDetectParam. In: ReqSetExceptionInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrExceptionDetectConfig(int loginID, const char* json);

/* Reads the arming settings. Out: NvrDefenceParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrDefenceParam(int loginID, char* out, unsigned* ioLen);

/* Changes the arming settings. In: ReqSetDefenceInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrDefenceParam(int loginID, const char* json);

/* Reads the face alarms of all channels. Out: FacePictureAlarmConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetFacePictureAlarmConfig(int loginID, char* out,
                                                            unsigned* ioLen);

/* Reads the face alarm at POSITION `channel` of that list, whatever its chid; 3004 when there is
 * none. Out: FacePictureAlarmInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetFacePictureAlarmConfigByChinID(int loginID, int channel,
                                                                    char* out, unsigned* ioLen);

/* Changes the face alarms. In: ReqSetFacePictureAlarmConfig. */
PELLIX_API int PELLIX_CALL Pellix_SetFacePictureAlarmInfo(int loginID, const char* json);

/* Reads the base settings for face pictures. Out: FacePictureBaseConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetFacePictureBaseConfig(int loginID, char* out, unsigned* ioLen);

/* Changes the base settings for face pictures. In: ReqSetFacePictureBaseConfig. */
PELLIX_API int PELLIX_CALL Pellix_SetFacePictureBaseConfig(int loginID, const char* json);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_ALARMS_H */
