#include "sdk/session/sdk_global_data_module.h"

#include "framework/base/file_log.h"
#include "sdk/session/login_state.h"
#include "sdk/session/nvr_dev_mgr.h"
#include "sdk/streams/talk_audio.h"

namespace pellix {

int CSdkGlobalDataModule::Init() {
  HandleEvent(EVENT_CONNECTION_CLOSE, Own(&CSdkGlobalDataModule::OnConnectionClose));
  HandleEvent(EVENT_REGISTER_CONNECTION, Own(&CSdkGlobalDataModule::OnRegisterConnection));
  HandleEvent(EVENT_BROADCAST_DATA, OnRecvBroadcastData);
  return 0;
}

void CSdkGlobalDataModule::UnInit() {
  PRINT_UNINIT();
  ClearAll();
}

int CSdkGlobalDataModule::Execute(IDataManager& worker, int64_t now) {
  ProcessSearchBroadcast(worker, now);
  return 0;
}

int CSdkGlobalDataModule::OnRegisterConnection(const Event& event) {
  RegisterConnection(*event.connection);
  return 0;
}

// Takes no device lock: its holder may be waiting for an answer on this very worker.
int CSdkGlobalDataModule::OnConnectionClose(const Event& event) {
  const IConnection& connection = *event.connection;
  if (const DeviceRef device = CNvrDevMgr::Get().GetLoginDev(connection)) {
    if (LinkOf(connection) == &device->command_link()) {
      CloseDevAllConnections(event.fd, device->TakeAllDataLinks());
    } else {
      device->RemoveDataLink(*LinkOf(connection));
    }
  }
  RemoveConnectionByLoginID(connection);
  return 0;
}

void CSdkGlobalDataModule::CloseDevAllConnections(int command_fd,
                                                  const std::vector<LinkRef>& links) const {
  for (const LinkRef& link : links) {
    if (const ConnectionRef connection = GetConnectionByLoginID(link->GetId())) {
      LOG_ERROR("close data link cmdFd=%d, dataFd=%d, linkID=%d", command_fd, connection->GetFd(),
                link->GetId());
    }
    CloseLink(*link, CLOSE_REASON_CMD_LINK_CLOSED);
  }
}

void CSdkGlobalDataModule::EndLogin(CNvrDev& device, CloseReason reason) {
  const uint32_t login_id = device.GetId();
  CNvrDevMgr::Get().RemoveLoginDev(device);
  const ConnectionRef command = GetConnectionByLoginID(login_id);
  CloseDevAllConnections(command ? command->GetFd() : platform::kNoSocket,
                         device.TakeAllDataLinks());
  device.command_link().End();
  device.command_link().slot().SetResult(ERR_LINK_CLOSED);
  // Otherwise the close removes the state, after it has told the application.
  if (!CloseRemoveConnection(login_id, reason)) LoginStateRegistry::Instance().Remove(login_id);
  TalkAudio::Instance().StopForLogin(login_id);
}

}  // namespace pellix
