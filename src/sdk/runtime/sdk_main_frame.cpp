#include "sdk/runtime/sdk_main_frame.h"

#include <cstdio>
#include <utility>

#include "framework/module/module_manager.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/connection_object_pool.h"
#include "framework/services/data_cleaner_module.h"
#include "framework/services/file_transfer_receiver_module.h"
#include "framework/services/file_transfer_sender_module.h"
#include "framework/services/heart_beat_module.h"
#include "framework/services/packet_reorder_module.h"
#include "framework/services/packet_segment_module.h"
#include "platform/clock.h"
#include "platform/crash_handler.h"
#include "sdk/device/sdk_alarm_module.h"
#include "sdk/device/sdk_common_file_download_module.h"
#include "sdk/device/sdk_upgrade_module.h"
#include "sdk/links/data_link_client_module.h"
#include "sdk/links/link_pool_module.h"
#include "sdk/links/nvr_sdk_listen_module.h"
#include "sdk/session/sdk_config_module.h"
#include "sdk/session/sdk_connect_nvr_module.h"
#include "sdk/session/sdk_global_data_module.h"
#include "sdk/streams/sdk_net_talk_module.h"
#include "sdk/streams/sdk_playback_module.h"
#include "sdk/streams/sdk_preview_module.h"
#include "sdk/streams/talk_audio.h"

namespace pellix {
namespace {

template <class... Modules>
void RegisterModules() {
  (CModuleManager::Instance().Register(Modules::Instance()), ...);
}

}  // namespace

CNvrDevMgr& CNvrDevMgr::Get() { return CSdkMainFrame::Instance().devices(); }

Registrations& Registrations::Get() { return CNvrDevMgr::Get().registrations(); }

int CSdkMainFrame::Init() {
  platform::InstallCrashHandler();
  // The order is also that in which a closing connection is seen to: the stream modules deliver
  // what is held before CSdkConfigModule drops it, and a waiting caller hears of the close from
  // CDataLinkClientModule before CSdkGlobalDataModule removes its link.
  RegisterModules<CSdkPreviewModule, CSdkPlaybackModule, CSdkCommonFileDownloadModule,
                  CSdkConfigModule, CSdkConnectNvrModule, CHeartBeatModule, CPacketSegmentModule,
                  CPacketReorderModule, CDataLinkClientModule, CSdkGlobalDataModule,
                  CNvrSdkListenModule, CLinkPoolModule, CFileTransferReceiverModule,
                  CFileTransferSenderModule, CDataCleanerModule, CSdkAlarmModule, CSdkNetTalkModule,
                  CSdkUpgradeModule>();
  if (const int result = CModuleManager::Instance().Init()) {
    std::printf("Init failed %d %s %d\r\n", result, "CSdkMainFrame::Init", __LINE__);
    return result;
  }
  CNvrSdkListenModule::Instance().SetErrorAnswer(false);
  return 0;
}

int CSdkMainFrame::AfterInit() {
  if (const int result = CModuleManager::Instance().AfterInit()) {
    std::printf("Init failed %d %s %d\r\n", result, "CSdkMainFrame::AfterInit", __LINE__);
    return result;
  }
  if (const int started = workers_.InitThreadArray(*this); started <= 0) {
    std::printf("InitThreadArray failed %d %s %d\r\n", started, "CSdkMainFrame::AfterInit",
                __LINE__);
    return ERR_START_FAILED;
  }
  return 0;
}

bool CSdkMainFrame::StopWorkers() {
  workers_.RequestStop();
  // A worker can only end once its callback has, which may be waiting in a request.
  for (const DeviceRef& device : devices_.GetAll()) {
    std::vector<LinkRef> links = device->TakeAllDataLinks();
    links.emplace_back(&device->command_link());
    for (const LinkRef& link : links) {
      link->MuteEnd();
      Sessions().CloseLink(*link, CLOSE_REASON_LOGOUT);
    }
  }
  const bool all_ended = workers_.StopAll();
  TalkAudio::Instance().StopAll();
  return all_ended;
}

void CSdkMainFrame::UnInit() {
  workers_.DestroyAll();
  CModuleManager::Instance().UnInit();
  CPacketDispatch::Instance().Clear();
  CDataManager::UnInit();
  devices_.ClearAll();
  CConnMgr::Instance().ClearAll();
  CConnectionObjectPool::Instance().Clear();
  CNvrDevObjectPool::Instance().Clear();
  CLinkDataObjectPool::Instance().Clear();
  platform::RemoveCrashHandler();
}

bool CSdkMainFrame::AddConnectionToThread(IConnection& connection, int thread_index) {
  CSdkWorkerFrame* worker = workers_.GetThread(thread_index);
  if (!worker) worker = workers_.GetMinLoadThread();
  if (!worker || !connection.GetDataManager()) return false;
  worker->Adopt(connection);
  return true;
}

int64_t CSdkMainFrame::GetCurTime() const { return platform::TickMs(); }

DeviceRef CSdkMainFrame::GetOrCreateLoginDev(DeviceKey key) {
  const CNvrDevMgr::NewLogin login = devices_.NewLoginDev(std::move(key));
  if (login.replaced) Sessions().EndLogin(*login.replaced, CLOSE_REASON_REPLACED_LOGIN);
  return login.device;
}

}  // namespace pellix
