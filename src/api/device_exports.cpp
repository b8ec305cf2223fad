#include <cstdint>

#include "api/export_forms.h"
#include "pellix/device.h"

using namespace NvrMsg;
using namespace pellix;

int PELLIX_CALL Pellix_GetNvrCapabilities(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID,
             Request(REQ_GET_NVR_CAPABILITIES)
                 .Reporting(REPORT(kLogError, " error:GET_NVR_CAPABILITIES ret: %d", result)),
             ACK_FIELD(capability), out, ioLen);
}

int PELLIX_CALL Pellix_GetNvrModleInfo(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_NVR_MODEL_INFO, ACK_FIELD(model_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrModleInfo(int loginID, const char* json) {
  return Set<ReqSetNvrModelInfo>(__func__, loginID, REQ_SET_NVR_MODEL_INFO, json);
}

int PELLIX_CALL Pellix_GetNVRTime(int loginID, int* time) {
  return GetValue(__func__, loginID,
                  Request(REQ_GET_NVR_TIME)
                      .Reporting(REPORT(kLogError, " error:REQ_GET_NVR_TIME ret: %d", result)),
                  {}, time);
}

int PELLIX_CALL Pellix_SetNVRTime(int loginID, int time) {
  return Command(__func__, loginID,
                 Request(REQ_SET_NVR_TIME)
                     .Reporting(REPORT(kLogError, " error:REQ_SET_NVR_TIME ret: %d", result)),
                 CommonParam(time));
}

int PELLIX_CALL Pellix_ModifyListenPort(int loginID, int port) {
  return Command(__func__, loginID,
                 Request(REQ_MODIFY_LISTEN_PORT)
                     .Reporting(REPORT(kLogError, " error:REQ_MODIFY_LISTEN_PORT ret: %d", result)),
                 CommonParam(static_cast<uint16_t>(port)));
}

int PELLIX_CALL Pellix_RestoreAllConfig(int loginID) {
  return Restore(
      __func__, loginID,
      Request(REQ_RESTORE_ALL_CONFIG)
          .Reporting(REPORT(kLogError, " error:REQ_RESTORE_ALL_CONFIG ret: %d", result)));
}

int PELLIX_CALL Pellix_Reboot(int loginID) {
  return Restore(__func__, loginID,
                 Request(REQ_NVR_REBOOT)
                     .Reporting(REPORT(kLogError, " error:REQ_NVR_REBOOT ret: %d", result)));
}

int PELLIX_CALL Pellix_ShutDown(int loginID) {
  return Restore(__func__, loginID,
                 Request(REQ_NVR_SHUT_DOWN)
                     .Reporting(REPORT(kLogError, " error:REQ_NVR_SHUT_DOWN ret: %d", result)));
}

int PELLIX_CALL Pellix_SearchOnlineUser(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID,
             Request(REQ_SEARCH_ONLINE_USER)
                 .Reporting(REPORT(kLogInfo, ":REQ_SEARCH_ONLINE_USER ret: %d", result)),
             ACK_FIELD(online_user_list), out, ioLen);
}

int PELLIX_CALL Pellix_ClearOnlineUser(int loginID, int user) {
  return Command(__func__, loginID,
                 Request(REQ_CLEAR_ONLINE_USER)
                     .Reporting(REPORT(kLogInfo, ":REQ_CLEAR_ONLINE_USER ret: %d", result)),
                 CommonParam(user));
}

int PELLIX_CALL Pellix_GetPreviewSplit(int loginID, char* out, unsigned* ioLen) {
  return Ask(__func__, loginID,
             Request(REQ_GET_PREVIEW_SPLIT)
                 .Requiring(ioLen)
                 .Reporting(REPORT(kLogInfo, ":REQ_GET_PREVIEW_SPLIT ret: %d", result)),
             {}, [&](const AckMsg& ack) {
               JsonObjectWriter split;
               split.Add("split_mode", static_cast<int32_t>(ack.result_data()));
               split.Add("split_index", static_cast<int32_t>(ack.result_data2()));
               return CopyOut(split.Finish(), out, ioLen);
             });
}

int PELLIX_CALL Pellix_SetPreviewSplit(int loginID, const char* json) {
  return Set<NvrPreviewSplit>(
      __func__, loginID,
      Request(REQ_SET_PREVIEW_SPLIT)
          .Reporting(REPORT(kLogInfo, ":REQ_SET_PREVIEW_SPLIT ret: %d", result)),
      json);
}

int PELLIX_CALL Pellix_RestorePreviewSplit(int loginID) {
  return Restore(__func__, loginID,
                 Request(REQ_RESTORE_PREVIEW_SPLIT)
                     .Reporting(REPORT(kLogInfo, ":REQ_RESTORE_PREVIEW_SPLIT ret: %d", result)));
}
