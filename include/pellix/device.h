/* The recorder as a whole: model, clock, power, the users logged in and the split of its screen. */
#ifndef PELLIX_DEVICE_H
#define PELLIX_DEVICE_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads what the recorder can do. Out: NvrCapabilities. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrCapabilities(int loginID, char* out, unsigned* ioLen);

/* Reads the model information. Out: NvrModelInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrModleInfo(int loginID, char* out, unsigned* ioLen);

/* Changes the model information. In: ReqSetNvrModelInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrModleInfo(int loginID, const char* json);

/* Reads the recorder's clock. */
PELLIX_API int PELLIX_CALL Pellix_GetNVRTime(int loginID, int* time);

/* Sets the recorder's clock. */
PELLIX_API int PELLIX_CALL Pellix_SetNVRTime(int loginID, int time);

/* Changes the port on which the recorder listens. Only the LOW 16 BITS of `port` are sent. */
PELLIX_API int PELLIX_CALL Pellix_ModifyListenPort(int loginID, int port);

/* Restores the defaults of the whole configuration. */
PELLIX_API int PELLIX_CALL Pellix_RestoreAllConfig(int loginID);

/* Reboots the recorder. */
PELLIX_API int PELLIX_CALL Pellix_Reboot(int loginID);

/* Shuts the recorder down. */
PELLIX_API int PELLIX_CALL Pellix_ShutDown(int loginID);

/* Lists the users who are logged in. Out: NvrOnlineUserInfoList. */
PELLIX_API int PELLIX_CALL Pellix_SearchOnlineUser(int loginID, char* out, unsigned* ioLen);

/* Has the recorder drop a user who is logged in. */
PELLIX_API int PELLIX_CALL Pellix_ClearOnlineUser(int loginID, int user);

/* Reads how the recorder's screen is split. Out: the fields of NvrPreviewSplit, as signed numbers.
 */
PELLIX_API int PELLIX_CALL Pellix_GetPreviewSplit(int loginID, char* out, unsigned* ioLen);

/* Changes how the recorder's screen is split. In: NvrPreviewSplit. */
PELLIX_API int PELLIX_CALL Pellix_SetPreviewSplit(int loginID, const char* json);

/* Restores the default split of the screen. */
PELLIX_API int PELLIX_CALL Pellix_RestorePreviewSplit(int loginID);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_DEVICE_H */
