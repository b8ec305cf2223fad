/*
 * Exports for the recorder's users and user groups, each a single request on a login. Changes
 * convert the caller's JSON to the message type named in the template argument. Of the two kinds
 * of read, the privilege query needs no input, while the user and group queries take JSON that
 * says what to look for.
 */
#include "api/export_forms.h"
#include "pellix/users.h"

using namespace NvrMsg;
using namespace pellix;

int PELLIX_CALL Pellix_GetNvrUserPrivilege(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_USER_PRIVILEGE, ACK_FIELD(user_privilege), out, ioLen);
}

// Takes JSON in and gives JSON out: `json` becomes the request body, and the answer is written to
// `out`.
int PELLIX_CALL Pellix_GetNvrUserInfo(int loginID, const char* json, char* out, unsigned* ioLen) {
  return JsonGet<ReqGetUserInfo>(__func__, loginID, REQ_GET_USER_INFO, json,
                                 ACK_FIELD(user_and_group_list), out, ioLen);
}

int PELLIX_CALL Pellix_AddUserInfo(int loginID, const char* json) {
  return Set<ReqAddUserInfo>(__func__, loginID, REQ_ADD_USER_INFO, json);
}

int PELLIX_CALL Pellix_ReqModifyUserInfo(int loginID, const char* json) {
  return Set<ReqModifyUserInfo>(__func__, loginID, REQ_MODIFY_USER_INFO, json);
}

int PELLIX_CALL Pellix_DeleteUserInfo(int loginID, const char* json) {
  return Set<ReqDeleteUserInfo>(__func__, loginID, REQ_DELETE_USER_INFO, json);
}

// Reads the same ack field as Pellix_GetNvrUserInfo, so only the request type and id tell the two
// queries apart.
int PELLIX_CALL Pellix_GetNvrUsergroupInfo(int loginID, const char* json, char* out,
                                           unsigned* ioLen) {
  return JsonGet<ReqGetUserGroupInfo>(__func__, loginID, REQ_GET_USER_GROUP_INFO, json,
                                      ACK_FIELD(user_and_group_list), out, ioLen);
}

int PELLIX_CALL Pellix_AddUserGroupInfo(int loginID, const char* json) {
  return Set<ReqAddUserGroupBaseConfig>(__func__, loginID, REQ_ADD_USER_GROUP_INFO, json);
}

int PELLIX_CALL Pellix_ReqModifyUserGroupInfo(int loginID, const char* json) {
  return Set<ReqModifyUserGroupInfo>(__func__, loginID, REQ_MODIFY_USER_GROUP_INFO, json);
}

int PELLIX_CALL Pellix_DeleteUserGroupInfo(int loginID, const char* json) {
  return Set<ReqDeleteUserGroupInfo>(__func__, loginID, REQ_DELETE_USER_GROUP_INFO, json);
}

int PELLIX_CALL Pellix_RestoreDefaultUserInfo(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_DEFAULT_USER_INFO);
}
