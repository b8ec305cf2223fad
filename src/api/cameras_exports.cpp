#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "api/export_forms.h"
#include "pellix/cameras.h"
#include "platform/socket.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

constexpr uint32_t kCameraSearchTimeOuts = 6;
constexpr uint32_t kImageUploadTimeOuts = 10;

// Of cameras with the same address and port, the first stays.
NvrServerUriList SortedByAddress(const NvrServerUriList& cameras) {
  constexpr uint32_t kInvalidAddress = std::numeric_limits<uint32_t>::max();
  std::map<std::pair<uint32_t, uint32_t>, const IpcServerUri*> by_address;
  for (const IpcServerUri& camera : cameras.ipc_list()) {
    const uint32_t address = platform::ParseIpv4(camera.ip()).value_or(kInvalidAddress);
    by_address.emplace(std::pair(address, camera.port()), &camera);
  }
  NvrServerUriList sorted;
  for (const auto& entry : by_address) *sorted.add_ipc_list() = *entry.second;
  return sorted;
}

}  // namespace

int PELLIX_CALL Pellix_ListIPC(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_LIST_IPC, ACK_FIELD(uri_list_info), out, ioLen);
}

int PELLIX_CALL Pellix_SearchIPC(int loginID, char* out, unsigned* ioLen) {
  return Ask(__func__, loginID,
             Request(REQ_SEARCH_IPC).Waiting(kCameraSearchTimeOuts).Requiring(ioLen), {},
             [&](const AckMsg& ack) {
               if (!ack.has_uri_list_info()) return ERR_ACK_NO_DATA;
               const NvrServerUriList cameras = SortedByAddress(ack.uri_list_info());
               return CopyJsonOut(&cameras, out, ioLen);
             });
}

int PELLIX_CALL Pellix_AddIPC(int loginID, const char* json) {
  return Set<IpcServerUri>(__func__, loginID, REQ_ADD_IPC, json);
}

int PELLIX_CALL Pellix_SetDecIPC(int loginID, const char* const* jsons, int count) {
  const bool has_texts =
      jsons && count > 0 && std::find(jsons, jsons + count, nullptr) == jsons + count;
  return RunExport(__func__, loginID != 0 && has_texts, [&] {
    for (int i = 0; i < count; ++i) {
      if (const int result = Pellix_AddIPC(loginID, jsons[i])) return result;
    }
    return 0;
  });
}

int PELLIX_CALL Pellix_ModifyIPC(int loginID, const char* json) {
  return Set<ReqSetServerUriInfo>(__func__, loginID, REQ_MODIFY_IPC, json);
}

int PELLIX_CALL Pellix_ModifyIPCList(int loginID, const char* json) {
  return Set<ReqSetServerUriList>(__func__, loginID, REQ_MODIFY_IPC_LIST, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_RemoveIPC(int loginID, int channel) {
  return Command(__func__, loginID, REQ_REMOVE_IPC, ChannelParam(channel));
}

int PELLIX_CALL Pellix_SetIpcStreamTransPort(int loginID, const char* json) {
  return Set<IpcStreamTransPort>(
      __func__, loginID,
      Request(REQ_SET_IPC_STREAM_TRANS_PORT)
          .Reporting(REPORT(kLogInfo, ":REQ_SET_IPC_STREAM_TRANS_PORT ret:%d", result)),
      json);
}

int PELLIX_CALL Pellix_ClearIpcStreamTransPort(int loginID) {
  return Restore(
      __func__, loginID,
      Request(REQ_CLEAR_IPC_STREAM_TRANS_PORT)
          .Reporting(REPORT(kLogInfo, ":REQ_CLEAR_IPC_STREAM_TRANS_PORT ret:%d", result)));
}

int PELLIX_CALL Pellix_IPCImageUpload(int loginID, const char* text, const void* data, int size) {
  return UploadBinary(__func__, loginID, REQ_IPC_IMAGE_UPLOAD, text, data, size,
                      kImageUploadTimeOuts);
}

int PELLIX_CALL Pellix_PtzControl(int loginID, const char* json) {
  return Command(__func__, loginID, REQ_PTZ_CONTROL, FromJson<ReqPtzControl>(json));
}

int PELLIX_CALL Pellix_PTZCtrl(int loginID, int channel, int command, int value) {
  return Command(__func__, loginID, REQ_PTZ_CONTROL, Built<ReqPtzControl>([&](auto& body) {
                   body.set_chid(channel);
                   body.set_ptz_cmd(command);
                   body.set_value(value);
                 }));
}

int PELLIX_CALL Pellix_PTZ3DRoomCtrl(int loginID, const char* json) {
  return Set<Ptz3DZoomParam>(__func__, loginID, REQ_PTZ_3D_ZOOM, json);
}

int PELLIX_CALL Pellix_GetCruiseParam(int loginID, int channel, char* out, unsigned* ioLen) {
  return GetWith(__func__, loginID, REQ_GET_PTZ_CRUISE, ChannelParam(channel),
                 ACK_FIELD(ptz_cruise_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetCruiseParam(int loginID, const char* json) {
  return Set<ReqSetPtzCruiseInfo>(__func__, loginID, REQ_SET_PTZ_CRUISE, json);
}

int PELLIX_CALL Pellix_PTZCruiseStart(int loginID, int channel, int pathIndex) {
  return Command(__func__, loginID, REQ_PTZ_CRUISE_START, Built<ReqPtzCruiseStart>([&](auto& body) {
                   body.set_chid(channel);
                   body.set_cruise_path_index(pathIndex);
                 }));
}

int PELLIX_CALL Pellix_PTZCruiseStop(int loginID, int channel) {
  return Command(__func__, loginID, REQ_PTZ_CRUISE_STOP, ChannelParam(channel));
}
