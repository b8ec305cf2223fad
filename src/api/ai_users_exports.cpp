#include <cstdint>
#include <string>

#include "api/export_forms.h"
#include "api/local_files.h"
#include "pellix/ai_users.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

constexpr uint32_t kPictureUploadTimeOuts = 2;
constexpr uint32_t kIdAssignedByRecorder = 0;

// Unlike GetFileNameFromPath, this also copes with a path that mixes both separators.
std::string BareFileName(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

int UploadPicture(const char* name, int login_id, const std::string& card_id,
                  const std::string& path) {
  std::string picture;
  if (DoReadorWriteFile(path, &picture) != 0) return ERR_UPGRADE_FILE_INFO_FAILED;

  ReqModifyAIUserPicInfo info;
  info.set_card_id(card_id);
  info.mutable_pic_info()->set_pic_index(0);
  info.mutable_pic_info()->set_pic_path(BareFileName(path));
  const std::string text = pb2json(info, Bytes::kBase64);
  if (text.empty()) return ERR_JSON_CONVERT;

  const int result = Pellix_AiUserPicUpload(login_id, text.c_str(), picture.data(),
                                            static_cast<int>(picture.size()));
  if (result != 0) LOG_AS(name, kLogError, " error:Add user info faild error:%d", result);
  return result;
}

}  // namespace

int PELLIX_CALL Pellix_GetAIUserInfoList(int loginID, const char* json, char* out,
                                         unsigned* ioLen) {
  return JsonGet<ReqGetAIUserInfo>(__func__, loginID, REQ_GET_AI_USER_INFO_LIST, json,
                                   ACK_FIELD(ai_user_list), out, ioLen);
}

int PELLIX_CALL Pellix_ExportAIUserInfo(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, Request(REQ_EXPORT_AI_USER_INFO).Requiring(out),
             ACK_FIELD(ai_user_list), out, ioLen);
}

int PELLIX_CALL Pellix_AddAIUserInfo(int loginID, const char* json) {
  return Command(__func__, loginID, Request(REQ_ADD_AI_USER_INFO).Requiring(json),
                 Converted<AIFaceUserInfo>([&](auto& body) {
                   if (!json2pb(body, json, Bytes::kBase64)) return false;
                   body.set_user_id(kIdAssignedByRecorder);
                   return true;
                 }));
}

int PELLIX_CALL Pellix_ModifyAIUserInfo(int loginID, const char* json) {
  return Set<AIFaceUserInfo>(__func__, loginID, REQ_MODIFY_AI_USER_INFO, json);
}

int PELLIX_CALL Pellix_DelAIUserInfo(int loginID, const char* cardId) {
  return Command(__func__, loginID, Request(REQ_DEL_AI_USER_INFO).Requiring(cardId),
                 Built<ReqDelAiUserInfo>([&](auto& body) { body.set_card_id(cardId); }));
}

int PELLIX_CALL Pellix_AiUserPicUpload(int loginID, const char* text, const void* data, int size) {
  return UploadBinary(__func__, loginID, REQ_AI_USER_PIC_UPLOAD, text, data, size,
                      kPictureUploadTimeOuts);
}

int PELLIX_CALL Pellix_DelAiUserPicInfo(int loginID, const char* json) {
  return Set<ReqDeleteAIUserPicInfo>(__func__, loginID, REQ_DEL_AI_USER_PIC_INFO, json);
}

int PELLIX_CALL Pellix_ImportAIUserInfo(int loginID, const char* json) {
  const char* const name = __func__;
  return RunExport(name, loginID != 0 && json, [&] {
    ReqImportAiUserInfo request;
    if (!json2pb(request, json, Bytes::kBase64)) return ERR_JSON_CONVERT;
    const AIFaceUserInfo& person = request.face_user_info();
    if (const int result = Pellix_AddAIUserInfo(loginID, pb2json(person, Bytes::kBase64).c_str())) {
      return result;
    }
    for (const std::string& path : request.pic_path()) {
      if (const int result = UploadPicture(name, loginID, person.card_id(), path)) return result;
    }
    return 0;
  });
}
