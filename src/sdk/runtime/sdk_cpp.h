// What the exported functions can ask of a recorder. Each operation is defined beside the module
// that receives its answers.
//
// All operations run on the caller's thread, block until the recorder has answered or the wait is
// over, and return 0, a result code or the recorder's own result. They need the runtime running.
// Outputs are written only on success. An `id` is a login id or the id of an extra link.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NvrMsg.pb.h"
#include "framework/base/singleton.h"
#include "framework/base/utilities.h"
#include "pellix/types.h"
#include "sdk/session/link_callbacks.h"
#include "sdk/session/login_state.h"

namespace pellix {

// The request time-out in milliseconds.
extern std::atomic<uint32_t> g_nReqTimeOut;

// One request time-out from now.
inline std::chrono::steady_clock::time_point RequestDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_nReqTimeOut);
}

// While set, it receives every preview and playback frame in place of the links' data callbacks.
extern std::atomic<PellixFrameCallback> g_pfnNoQrxHeadFrameCallBack;

class CSdkCpp : public ISingleton<CSdkCpp> {
 public:
  CSdkCpp();

  // Logins.
  static int SdkLoginAuto(const NvrMsg::ReqClientLogin& request, NvrMsg::AckClientLogin* reply,
                          int* login_id);
  static int SdkLogout(int login_id);

  // One request and its reply. `request` and `ack` may be null.
  static int SdkOperateConfig(int id, int msg_id, const Message* request, NvrMsg::AckMsg* ack,
                              uint32_t timeout_ms);
  static int SdkSendBinaryDataMsg(int id, int msg_id, std::string_view data, std::string_view ext,
                                  NvrMsg::AckMsg* ack, uint32_t timeout_ms);

  // A further command link of a login.
  static int SdkGetDataLink(int login_id, int* link_id);
  static int SdkFreeDataLink(int link_id);

  // Streams. The starts add the login's credentials to `request`.
  static int SdkStartPreviewStream(int login_id, NvrMsg::ReqStartPreviewStream& request,
                                   const LinkCallbacks& callbacks, int* link_id,
                                   uint32_t timeout_ms);
  static int SdkStartPreviewStreamNoQorxHead(int login_id, NvrMsg::ReqStartPreviewStream& request,
                                             const LinkCallbacks& callbacks, int* link_id);
  static int SdkStopPreviewStream(int link_id);

  static int SdkStartPlaybackStreamByFile(int login_id, NvrMsg::ReqStartPlaybackStreamFile& request,
                                          const LinkCallbacks& callbacks, int* link_id);
  // `total_size` may be null.
  static int SdkStartPlaybackStreamByTime(int login_id, NvrMsg::ReqStartPlaybackStreamTime& request,
                                          const LinkCallbacks& callbacks, int* link_id,
                                          uint64_t* total_size);
  static int SdkStopPlaybackStream(int link_id);
  static int SdkSetPlaybackFilePos(int link_id, uint64_t position);
  static int SdkSetPlaybackTimePos(int link_id, uint64_t position);
  static int SdkPlaybackControl(int link_id, const NvrMsg::ReqControlMsg& control,
                                NvrMsg::AckMsg* ack);

  static int SdkStartNetTalk(int login_id, NvrMsg::ReqStartNetTalk& request,
                             const LinkCallbacks& callbacks, int* link_id);
  static int SdkStopNetTalk(int link_id);

  // Whole configurations and files.
  static int SdkExportConfig(int id, int msg_id, NvrMsg::NvrConfigList* list, uint32_t timeout_ms);
  static int SdkImportConfig(int id, const NvrMsg::NvrConfigList& list, uint32_t timeout_ms);
  static int SdkUploadStart(int login_id, NvrMsg::ReqFileUploadStart& request, int* transfer_id);
  static int SdkUploadControl(int transfer_id, const NvrMsg::ReqFileTransferControl& control);
  static int SdkUploadStatus(int transfer_id, int* status, int* progress);
  static int SdkCommonFileDownload(int transfer_id, int msg_id, const Message& request,
                                   PellixDataCallback callback, void* user);
  static int SdkDownloadSmallFile(int id, int msg_id, const Message& request, SmallFile* file);

  // The upgrade link, which needs no login.
  static int GetUpgradeLink(int login_id, int* upgrade_id);
  static int GetUpgradeLink(const std::string& address, int* upgrade_id);
  static int UpgradeStart(int upgrade_id);
  static int GetUpgradeStatus(int upgrade_id, int* status, int* progress);
  static int UpgradeStop(int upgrade_id);
  static int GetNvrBackupList(int upgrade_id, std::vector<std::string>* names);
  static int RecoverNvrBackup(int upgrade_id, const std::string& name);
  static int DeleteNvrBackup(int upgrade_id, const std::string& name);

  // The search for recorders. These two don't wait for answers.
  static int StartSearchNvr(PellixSearchCallback callback, void* user);
  static void StopSearchNvr();
};

}  // namespace pellix
