/* Pellix: a client library for network video recorders. This header and those it includes are the
 * reference manual. A function's comment says only what differs from these conventions.
 *
 * LIFETIME
 *   Call Pellix_Initate once, log in, and end with Pellix_Clear. The library can't be started again
 *   after that. Starting it installs a process-wide crash handler, which writes minidumps to the
 *   working directory. Exiting without Pellix_Clear is safe. Unloading without it stops the library
 *   on Linux; on Windows the DLL then stays loaded and running until the process ends.
 *
 * RESULTS
 *   A function returns 0, a code of enum PellixResult, or the recorder's own non-zero result, which
 *   is passed on unchanged and may equal one of those codes. An id of 0 or a NULL pointer gives
 *   3002. Then, an id that names no open login or link gives 3001, as does any call that needs the
 *   library running when it isn't. Outputs are written only on success, and no C++ exception leaves
 *   a function. Failures are logged (Pellix_InitLog).
 *
 * JSON
 *   "In:" and "Out:" name messages of NvrMsg.proto and NvrConfig.proto. A message is a JSON object
 *   in NUL-terminated UTF-8, keyed by the field names. Fields that are not set are left out, in
 *   both directions. An enum is written as its number and read by number or name. An unknown key is
 *   ignored at the top level; in a nested object it gives 2, as do bad syntax and a missing
 *   required field, and nothing is sent. A reply that has no JSON form gives 2 too, and one that
 *   lacks what was asked for 3004.
 *
 *   Fields of type `bytes`, such as user names and passwords, are base64 text. Functions marked
 *   "Raw bytes" take and give them as plain text instead.
 *
 * OUTPUT BUFFERS
 *   `*ioLen` holds the size of `out` on entry. If the text and its NUL fit they are copied, and
 *   `*ioLen` becomes the text's length. Otherwise, and when `out` is NULL, the result is 16, `out`
 *   is untouched and `*ioLen` becomes the size needed, NUL included. Calling again asks the
 *   recorder again.
 *
 * THE `flag` OF A GET
 *   Many settings can be read with either of two requests, which the recorder may answer
 *   differently. A `flag` whose low byte is not 0 sends the first; 0, or 256, sends the
 *   alternative.
 *
 * OWNERSHIP
 *   The library keeps no pointer to an argument, apart from callbacks and their user data. What a
 *   callback is pointed to is valid until it returns. The only memory that changes hands is that of
 *   the small-file downloads, which the caller gives back with Pellix_FreeBuffer.
 *
 * THREADS AND WAITING
 *   Any thread may call any function. A call blocks until the recorder has answered or the request
 *   time-out (Pellix_SetReqTimeOut) has passed, which gives 6002. The requests of one login take
 *   turns, and a call's time-out starts when its turn comes. A reply is matched to its request by
 *   sequence number alone. Data links go to the login's address, whatever address the recorder
 *   announces.
 *
 * LOGINS
 *   A second login with the same address, port, user and password replaces the first, which gets
 *   PELLIX_STATUS_NVR_DISCONNECTED. So does a login whose link is lost; it must still be logged
 *   out. The end of a login closes all its links. There is one microphone and one speaker: the
 *   newest talk takes them over.
 *
 * CALLBACKS
 *   Callbacks run on the library's 38 worker threads; the talk callback for captured audio runs on
 *   the audio thread. They can begin before the start function has returned, and while one runs it
 *   holds up the other links of its worker.
 *
 *   A callback may call any stop, Pellix_Logout, Pellix_FreeDataLink, the position getters, the
 *   functions that register callbacks, and Pellix_Login. Any other request is allowed too, but when
 *   the callback happens to run on the very worker that would read the reply (always so in an alarm
 *   callback for that login), it gives 6002 at once. It has then been sent if the link was free,
 *   unless it is the start of a stream. A callback must not call Pellix_Initate or Pellix_Clear.
 *
 *   Once a stop, Pellix_FreeDataLink or a logout has returned, no data, frame or talk callback of
 *   the link is running or will start. The call waits for one in progress, for at most the request
 *   time-out, and not at all for the callback that it was called from. Nor does a logout wait when
 *   a callback calls it for a login that has been replaced or that another logout has ended.
 *
 *   The end callback of a started playback or download fires exactly once: normally before the stop
 *   or logout returns, but may come afterwards when that is called from a callback. It
 *   does not fire for a failed start, nor at Pellix_Clear.
 */
#ifndef PELLIX_PELLIX_H
#define PELLIX_PELLIX_H

#include "ai_users.h"
#include "alarms.h"
#include "cameras.h"
#include "device.h"
#include "files.h"
#include "library.h"
#include "login.h"
#include "maintenance.h"
#include "network.h"
#include "queries.h"
#include "raid.h"
#include "search.h"
#include "storage.h"
#include "streams.h"
#include "system.h"
#include "types.h"
#include "upgrade.h"
#include "users.h"

#endif /* PELLIX_PELLIX_H */
