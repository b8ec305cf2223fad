#include "framework/module/module_manager.h"

#include <cstdio>

#include "framework/base/file_log.h"
#include "framework/base/stopwatch.h"
#include "framework/module/data_manager.h"

namespace pellix {
namespace {

constexpr int kSlowExecuteMs = 100;

}  // namespace

void CModuleManager::PopFront() {
  if (!modules_.empty()) modules_.erase(modules_.begin());
}

int CModuleManager::Init() {
  if (modules_.empty()) {
    std::printf("error: no module registered!\r\n");
    return -1;
  }
  return RunStep(&IBaseModule::Init, "CModuleManager::Init", "Init");
}

int CModuleManager::AfterInit() {
  return RunStep(&IBaseModule::AfterInit, "CModuleManager::AfterInit", "AfterInit");
}

int CModuleManager::RunStep(int (IBaseModule::*step)(), const char* operation,
                            const char* step_name) {
  for (IBaseModule* module : modules_) {
    if (const int result = (module->*step)()) {
      LOG_AS(operation, kLogError, " error:%s ret %d %s", step_name, result, module->GetName());
      return result;
    }
  }
  return 0;
}

void CModuleManager::UnInit() {
  for (IBaseModule* module : modules_) module->UnInit();
  modules_.clear();
}

void CModuleManager::Execute(IDataManager& worker, int64_t now) {
  worker.SetCurTime(now);
  const bool timed = IsLogged(kLogError);
  for (IBaseModule* module : modules_) {
    const Stopwatch stopwatch(timed);
    module->Execute(worker, now);
    if (const int cost = stopwatch.ElapsedMs(); cost > kSlowExecuteMs) {
      LOG_ERROR("module %s exec cost=%d span=%d ms", module->GetName(), cost, kTickMs);
    }
  }
}

}  // namespace pellix
