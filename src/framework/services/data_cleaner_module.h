// Runs each worker's housekeeping every few seconds, and on demand.
#pragma once

#include <cstdint>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"
#include "framework/module/data_manager.h"

namespace pellix {

class CDataCleanerModule final : public CBaseModule, public ISingleton<CDataCleanerModule> {
 public:
  static constexpr int64_t kCleanPeriodMs = 5000;

  CDataCleanerModule() : CBaseModule("CDataCleanerModule") {}

  int Init() override {
    HandleEvent(EVENT_DATA_CLEAN, OnDataClean);
    return 0;
  }

  int Execute(IDataManager& worker, int64_t now) override {
    if (worker.GetThreadCounter().IsDue(kDataCleanTime, now, kCleanPeriodMs)) worker.CleanData();
    return 0;
  }

 private:
  static int OnDataClean(const Event& event) {
    event.connection->GetDataManager()->CleanData();
    return 0;
  }
};

}  // namespace pellix
