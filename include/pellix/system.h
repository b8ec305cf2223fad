/* System, display and video channel settings. */
#ifndef PELLIX_SYSTEM_H
#define PELLIX_SYSTEM_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the system information. Out: NvrSysInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrSysConfig(int loginID, char* out, unsigned* ioLen);

/* Reads the version information. Out: NvrVersionInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrVersionConfig(int loginID, char* out, unsigned* ioLen);

/* Reads the common settings. Out: NvrCommonParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrCommonConfig(int loginID, char* out, unsigned* ioLen,
                                                     int flag);

/* Changes the common settings. In: ReqSetNvrCommonInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrCommonConfig(int loginID, const char* json);

/* Restores the default common settings. */
PELLIX_API int PELLIX_CALL Pellix_RestoreNvrCommonConfig(int loginID);

/* Reads two of the common settings. Out: the fields of NvrFuncState, as signed numbers; one that
 * the recorder left out is 0. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrFuncState(int loginID, char* out, unsigned* ioLen,
                                                  int flag);

/* Changes those two common settings and no others. In: NvrFuncState. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrFuncState(int loginID, const char* json);

/* Reads a channel's video settings. Out: VideoChannelParam. */
PELLIX_API int PELLIX_CALL Pellix_GetVideoChannelParam(int loginID, int channel, char* out,
                                                       unsigned* ioLen);

/* Changes a channel's video settings. In: ReqSetVideoChannelInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetVideoChannelParam(int loginID, const char* json);

/* Reads a channel's encoder settings. Out: VideoEncoderChannelParam. */
PELLIX_API int PELLIX_CALL Pellix_GetVideoEncoderChannelParam(int loginID, int channel, char* out,
                                                              unsigned* ioLen);

/* Changes a channel's encoder settings. In: ReqSetVideoEncoderInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetVideoEncoderChannelParam(int loginID, const char* json);

/* Reads the settings of the preview screen. Out: NvrPreviewParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrPreviewParam(int loginID, char* out, unsigned* ioLen,
                                                     int flag);

/* Changes the settings of the preview screen. In: ReqSetPreviewInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrPreviewParam(int loginID, const char* json);

/* Restores the default settings of the preview screen. */
PELLIX_API int PELLIX_CALL Pellix_RestoreNvrPreviewParam(int loginID);

/* Reads the display mode. Out: NvrDisplayMode. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrDisplayMode(int loginID, char* out, unsigned* ioLen,
                                                    int flag);

/* Changes the display mode. In: ReqSetNvrDisplayMode. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrDisplayMode(int loginID, const char* json);

/* Reads the phone-screen settings. Out: NvrPhoneParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrPhonescreenParam(int loginID, char* out, unsigned* ioLen,
                                                         int flag);

/* Changes the phone-screen settings. In: ReqSetPhoneInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrPhonescreenParam(int loginID, const char* json);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_SYSTEM_H */
