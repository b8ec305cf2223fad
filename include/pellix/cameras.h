/* The cameras of a recorder, and their movement. */
#ifndef PELLIX_CAMERAS_H
#define PELLIX_CAMERAS_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lists the recorder's cameras. Out: NvrServerUriList. */
PELLIX_API int PELLIX_CALL Pellix_ListIPC(int loginID, char* out, unsigned* ioLen);

/* Has the recorder search its network for cameras. Out: NvrServerUriList, sorted by address and
 * port. Of entries with the same address and port only the first stays, and every invalid address
 * counts as 255.255.255.255. Waits 6 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_SearchIPC(int loginID, char* out, unsigned* ioLen);

/* Adds a camera. In: IpcServerUri. */
PELLIX_API int PELLIX_CALL Pellix_AddIPC(int loginID, const char* json);

/* Calls Pellix_AddIPC for each of `count` texts and stops at the first failure; the cameras added
 * before it stay. A `count` below 1 or a NULL text gives 3002, and nothing is sent. */
PELLIX_API int PELLIX_CALL Pellix_SetDecIPC(int loginID, const char* const* jsons, int count);

/* Changes a camera. In: ReqSetServerUriInfo. */
PELLIX_API int PELLIX_CALL Pellix_ModifyIPC(int loginID, const char* json);

/* Changes several cameras. In: ReqSetServerUriList. Raw bytes, so the output of Pellix_ListIPC,
 * which is base64, CAN'T be passed on unchanged. */
PELLIX_API int PELLIX_CALL Pellix_ModifyIPCList(int loginID, const char* json);

/* Removes a channel's camera. */
PELLIX_API int PELLIX_CALL Pellix_RemoveIPC(int loginID, int channel);

/* Has the recorder forward a camera's stream. In: IpcStreamTransPort. */
PELLIX_API int PELLIX_CALL Pellix_SetIpcStreamTransPort(int loginID, const char* json);

/* Ends the forwarding of camera streams. */
PELLIX_API int PELLIX_CALL Pellix_ClearIpcStreamTransPort(int loginID);

/* Sends a camera image, with a `text` that is passed on as it is. A text of more than 65535 bytes
 * or a `size` below 1 gives 3002; an image too large for the recorder to put together again (near
 * 16 MiB) gives 2001. Waits 10 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_IPCImageUpload(int loginID, const char* text, const void* data,
                                                 int size);

/* Pans, tilts or zooms a camera. In: ReqPtzControl. A NULL `json` gives 2. */
PELLIX_API int PELLIX_CALL Pellix_PtzControl(int loginID, const char* json);

/* As Pellix_PtzControl, with the three fields as arguments. */
PELLIX_API int PELLIX_CALL Pellix_PTZCtrl(int loginID, int channel, int command, int value);

/* Zooms a camera to a part of its picture. In: Ptz3DZoomParam. */
PELLIX_API int PELLIX_CALL Pellix_PTZ3DRoomCtrl(int loginID, const char* json);

/* Reads a channel's cruise paths. Out: PtzCruiseParam. */
PELLIX_API int PELLIX_CALL Pellix_GetCruiseParam(int loginID, int channel, char* out,
                                                 unsigned* ioLen);

/* Changes a channel's cruise paths. In: ReqSetPtzCruiseInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetCruiseParam(int loginID, const char* json);

/* Sends a camera along a cruise path. */
PELLIX_API int PELLIX_CALL Pellix_PTZCruiseStart(int loginID, int channel, int pathIndex);

/* Stops a camera's cruise. */
PELLIX_API int PELLIX_CALL Pellix_PTZCruiseStop(int loginID, int channel);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_CAMERAS_H */
