/* User accounts and groups. */
#ifndef PELLIX_USERS_H
#define PELLIX_USERS_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the user privileges. Out: AckGetUserPrivilege. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrUserPrivilege(int loginID, char* out, unsigned* ioLen);

/* Reads users. In: ReqGetUserInfo. Out: NvrUserConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrUserInfo(int loginID, const char* json, char* out,
                                                 unsigned* ioLen);

/* Adds a user. In: ReqAddUserInfo. */
PELLIX_API int PELLIX_CALL Pellix_AddUserInfo(int loginID, const char* json);

/* Changes a user. In: ReqModifyUserInfo. */
PELLIX_API int PELLIX_CALL Pellix_ReqModifyUserInfo(int loginID, const char* json);

/* Deletes a user. In: ReqDeleteUserInfo. */
PELLIX_API int PELLIX_CALL Pellix_DeleteUserInfo(int loginID, const char* json);

/* Reads user groups. In: ReqGetUserGroupInfo. Out: NvrUserConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrUsergroupInfo(int loginID, const char* json, char* out,
                                                      unsigned* ioLen);

/* Adds a user group. In: ReqAddUserGroupBaseConfig. */
PELLIX_API int PELLIX_CALL Pellix_AddUserGroupInfo(int loginID, const char* json);

/* Changes a user group. In: ReqModifyUserGroupInfo. */
PELLIX_API int PELLIX_CALL Pellix_ReqModifyUserGroupInfo(int loginID, const char* json);

/* Deletes a user group. In: ReqDeleteUserGroupInfo. */
PELLIX_API int PELLIX_CALL Pellix_DeleteUserGroupInfo(int loginID, const char* json);

/* Restores the default users. */
PELLIX_API int PELLIX_CALL Pellix_RestoreDefaultUserInfo(int loginID);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_USERS_H */
