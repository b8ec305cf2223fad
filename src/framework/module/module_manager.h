// The ordered list of modules.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

constexpr int kTickMs = 50;

// Execute runs on every worker; everything else only while no worker runs.
class CModuleManager : public ISingleton<CModuleManager> {
 public:
  void Register(IBaseModule& module) { modules_.push_back(&module); }
  void PopFront();

  // Both stop at the first module that fails, and return its result.
  int Init();
  int AfterInit();
  // Also empties the list.
  void UnInit();

  void Execute(IDataManager& worker, int64_t now);

 private:
  int RunStep(int (IBaseModule::*step)(), const char* operation, const char* step_name);

  std::vector<IBaseModule*> modules_;
};

}  // namespace pellix
