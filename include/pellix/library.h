/* Starting and ending the library, its settings and its process-wide callbacks. Nothing here talks
 * to a recorder, and everything works before Pellix_Initate and after Pellix_Clear too. */
#ifndef PELLIX_LIBRARY_H
#define PELLIX_LIBRARY_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the worker threads and sets the log prefix to "./sdk<process id>-". It also installs a
 * process-wide crash handler, which writes minidumps to the working directory. A second call gives
 * -1 and changes nothing, also after Pellix_Clear. Must not be called from a callback.
 *
 * The first step that fails ends the start, and its code is returned: -1 when not one worker
 * thread could be started, else the code of the part of the library that could not be set up, which
 * need not be one of enum PellixResult. What had started is not undone, the library does not run,
 * and Pellix_Clear still ends it. */
PELLIX_API int PELLIX_CALL Pellix_Initate(void);

/* Ends every login and link, without calling end callbacks, and stops the library for good. It does
 * nothing when the library is not running, and always returns 0. Must not be called from a
 * callback. */
PELLIX_API int PELLIX_CALL Pellix_Clear(void);

/* Sets the path prefix of the log files (NULL keeps it) and the last level that goes to the console
 * and to the files: -1 none, 0 fatal, 1 errors, 2 notices, 3 information, up to 8. Call it after
 * Pellix_Initate, which replaces the prefix. */
PELLIX_API int PELLIX_CALL Pellix_InitLog(const char* prefix, int consoleLevel, int fileLevel);

/* Sets the request time-out of the whole process, initially 5000 ms. Any value is taken, 0 too. */
PELLIX_API int PELLIX_CALL Pellix_SetReqTimeOut(unsigned milliseconds);

/* Copies "No Error!" for the code 1981 and "Unknown Error !" for EVERY other code, 0 included; see
 * enum PellixResult for what codes mean. Gives 22 when `buffer` is NULL or `size` is 0, and 34,
 * with an empty text, when the text and its NUL don't fit. */
PELLIX_API int PELLIX_CALL Pellix_GetErrMsg(int code, char* buffer, unsigned size);

/* Registers the status callback (enum PellixStatus), or with NULL removes it. It receives
 * `user1Low` as its `user1`, and `user2`; `reserved` and `user1High` have no effect. */
PELLIX_API int PELLIX_CALL Pellix_ExceptionCallBack(int reserved, int user1Low, int user1High,
                                                    PellixStatusCallback callback, void* user2);

/* Registers the one callback for the alarms of all logins. A recorder's alarms arrive only after
 * Pellix_ListenStartOneNvr for its login. */
PELLIX_API int PELLIX_CALL Pellix_ListenStart(PellixAlarmCallback callback, void* user);

/* Removes the alarm callback. It does not unsubscribe, nor wait for a call in progress. */
PELLIX_API int PELLIX_CALL Pellix_ListenStop(void);

/* Registers a callback that receives the frames of ALL previews, playbacks and downloads, with
 * their headers taken apart, IN PLACE OF the links' data callbacks; NULL ends that. Previews of
 * Pellix_VideoTranspondStartWithoutQorxhead keep their own callback. */
PELLIX_API int PELLIX_CALL Pellix_SetVideoNoQrxHeadFrameCallBack(PellixFrameCallback callback);

/* Frees a buffer that the library handed out and sets `*buffer` to NULL. Either may be NULL. */
PELLIX_API int PELLIX_CALL Pellix_FreeBuffer(void** buffer);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_LIBRARY_H */
