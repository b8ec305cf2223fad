// The root of the running library: it starts and stops the modules and the workers, and owns the
// logins.
#pragma once

#include <cstdint>

#include "framework/base/singleton.h"
#include "framework/module/data_manager.h"
#include "sdk/runtime/sdk_worker_frame.h"
#include "sdk/runtime/thread_array_mgr.h"
#include "sdk/session/nvr_dev_mgr.h"

namespace pellix {

class CSdkMainFrame final : public CDataManager, public ISingleton<CSdkMainFrame> {
 public:
  static constexpr size_t kWorkerCount = 38;

  // ---- The thread that starts and ends the library, in this order ----

  // The crash handler and the modules.
  int Init() override;
  // The workers.
  int AfterInit() override;
  // Fails every request, silences every link, and stops the workers. False when one did not end,
  // and then nothing may be taken away.
  bool StopWorkers();
  // Frees every connection, login and message.
  void UnInit() override;

  // ---- Any thread ----

  bool AddConnectionToThread(IConnection& connection, int thread_index) override;
  int64_t GetCurTime() const override;
  CNvrDevMgr& devices() { return devices_; }
  // Always a new login, which ends one that had the same key. Null when every id is taken.
  DeviceRef GetOrCreateLoginDev(DeviceKey key);

 private:
  CThreadArrayMgr<CSdkWorkerFrame> workers_{kWorkerCount};
  CNvrDevMgr devices_;
};

}  // namespace pellix
