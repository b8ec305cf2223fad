/* The persons that face recognition knows, and their pictures. */
#ifndef PELLIX_AI_USERS_H
#define PELLIX_AI_USERS_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lists the persons who match a filter. In: ReqGetAIUserInfo. Out: AIFaceUserList. */
PELLIX_API int PELLIX_CALL Pellix_GetAIUserInfoList(int loginID, const char* json, char* out,
                                                    unsigned* ioLen);

/* Lists all persons. Out: AIFaceUserList. A NULL `out` gives 3002. */
PELLIX_API int PELLIX_CALL Pellix_ExportAIUserInfo(int loginID, char* out, unsigned* ioLen);

/* Adds a person. In: AIFaceUserInfo, whose user_id must be given but is sent as 0: the recorder
 * assigns it. */
PELLIX_API int PELLIX_CALL Pellix_AddAIUserInfo(int loginID, const char* json);

/* Changes a person. In: AIFaceUserInfo. */
PELLIX_API int PELLIX_CALL Pellix_ModifyAIUserInfo(int loginID, const char* json);

/* Deletes the person with this card_id, given as plain text. */
PELLIX_API int PELLIX_CALL Pellix_DelAIUserInfo(int loginID, const char* cardId);

/* Sends a person's picture. `text` is passed on as it is; the recorder expects a
 * ReqModifyAIUserPicInfo in JSON. A text of more than 65535 bytes or a `size` below 1 gives 3002.
 * Waits 2 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_AiUserPicUpload(int loginID, const char* text, const void* data,
                                                  int size);

/* Deletes a person's picture. In: ReqDeleteAIUserPicInfo. */
PELLIX_API int PELLIX_CALL Pellix_DelAiUserPicInfo(int loginID, const char* json);

/* Adds a person and uploads local picture files for them, each under its bare name. In:
 * ReqImportAiUserInfo. A file that can't be read gives 6025, an empty one 3002. It stops at the
 * first failure; the person and the pictures sent until then stay on the recorder. */
PELLIX_API int PELLIX_CALL Pellix_ImportAIUserInfo(int loginID, const char* json);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_AI_USERS_H */
