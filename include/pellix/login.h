/* Logins and their extra command links. */
#ifndef PELLIX_LOGIN_H
#define PELLIX_LOGIN_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Connects to a recorder and logs in. In: ReqClientLogin, whose nClientVersion is always sent as
 * 0x01000000. For example, user "admin" with password "secret":
 *
 *   {"user_info":{"user_name":"YWRtaW4=","password":"c2VjcmV0"},
 *    "strNvrIp":"192.0.2.10","nNvrPort":8000}
 *
 * Out: UserRightConfig in `rightOut`, NvrCapabilities in `capOut`. A NULL length skips that output.
 * A buffer that is NULL or too small is NOT an error here: the login is made, the result is 0, and
 * the length receives the size needed, so compare it with the size you passed.
 *
 * A second login with the same address, port, user and password replaces the first, which gets
 * PELLIX_STATUS_NVR_DISCONNECTED. */
PELLIX_API int PELLIX_CALL Pellix_Login(const char* json, int* loginID, char* rightOut,
                                        unsigned* rightLen, char* capOut, unsigned* capLen);

/* Ends a login, closes all its links and drops its result sets. A login whose link was lost must
 * be logged out too. An id that is no login, or no longer one, harms nothing and gives 0. */
PELLIX_API int PELLIX_CALL Pellix_Logout(int loginID);

/* Opens a further command link of a login, as the downloads of common files need. Waits 5 s. */
PELLIX_API int PELLIX_CALL Pellix_NewDataLink(int loginID, int* linkID);

/* Closes a link of Pellix_NewDataLink. Always returns 0, for an unknown id too. */
PELLIX_API int PELLIX_CALL Pellix_FreeDataLink(int linkID);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_LOGIN_H */
