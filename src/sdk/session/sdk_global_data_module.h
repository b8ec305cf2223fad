// Keeps the session registry in step with the connections, ends logins, and runs the search.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"
#include "sdk/session/nvr_dev.h"
#include "sdk/session/sdk_session_mgr.h"

namespace pellix {

class CConnection;

class CSdkGlobalDataModule final : public CBaseModule,
                                   public CSdkSessionMgr,
                                   public ISingleton<CSdkGlobalDataModule> {
 public:
  CSdkGlobalDataModule() : CBaseModule("CSdkGlobalDataModule") {}

  int Init() override;
  void UnInit() override;
  int Execute(IDataManager& worker, int64_t now) override;

  // Any thread; none of these waits for a callback.

  // Closes every link of the login but the command link. None of them reports its end as a loss.
  void CloseDevAllConnections(int command_fd, const std::vector<LinkRef>& links) const;
  // Takes the login out of the device manager and closes all its links.
  void EndLogin(CNvrDev& device, CloseReason reason);
  // Starts a search, in place of one that is running. The search's steps are in device/.
  int StartSearch(PellixSearchCallback callback, void* user);
  void StopSearch();

 private:
  int OnRegisterConnection(const Event& event);
  int OnConnectionClose(const Event& event);

  int SendSearchBroadcast(CConnection& connection);
  void ProcessSearchBroadcast(const IDataManager& worker, int64_t now);
  static int OnRecvBroadcastData(const Event& event);

  CCritSec search_lock_;                      // Keeps starts and stops apart.
  std::atomic<int64_t> next_search_send_{0};  // Tick time; 0 while there is no search.
};

inline CSdkGlobalDataModule& Sessions() { return CSdkGlobalDataModule::Instance(); }

}  // namespace pellix
