#include "framework/module/data_manager.h"

#include <atomic>

#include "framework/base/file_log.h"
#include "framework/base/stopwatch.h"
#include "framework/net/connection_object_pool.h"

namespace pellix {
namespace {

constexpr uint32_t kLastSeq = 0x6FFFFFFF;
constexpr int kSlowObjectEventMs = 20;

}  // namespace

uint32_t IDataManager::NextSeq() {
  static std::atomic<uint64_t> issued{0};
  return static_cast<uint32_t>(issued++ % kLastSeq) + 1;
}

bool IDataManager::AddToReactor(IConnection& connection) {
  IReactor* const reactor = GetReactor();
  return reactor && reactor->AddConnection(connection);
}

IConnection* IDataManager::FindConnection(int fd) {
  IReactor* const reactor = GetReactor();
  return reactor ? reactor->Find(fd) : nullptr;
}

bool CDataManager::AddConnectionToThread(IConnection& /*connection*/, int /*thread_index*/) {
  LOG_FATAL("add failed");
  return false;
}

void CDataManager::UnInit() {
  data_.ClearAll();
  object_events_.clear();
}

void CDataManager::CleanData() { CConnectionObjectPool::Instance().Recycle(); }

void CDataManager::RegisterObjectEvent(int fd, int event_id, IBaseModule& module) {
  object_events_[fd][event_id].push_back(&module);
}

void CDataManager::UnregisterObjectEvent(int fd, int event_id) {
  const auto events = object_events_.find(fd);
  if (events != object_events_.end()) events->second.erase(event_id);
}

void CDataManager::RemoveObjectEvents(int fd) { object_events_.erase(fd); }

void CDataManager::OnObjectEvent(int event_id, const Event& event) {
  const auto events = object_events_.find(event.fd);
  if (events == object_events_.end()) return;
  const auto entry = events->second.find(event_id);
  if (entry == events->second.end()) return;

  // A copy, because handlers change the registrations.
  const std::vector<IBaseModule*> modules = entry->second;
  for (IBaseModule* module : modules) {
    const Stopwatch stopwatch;
    int result = 0;
    try {
      result = module->OnObjectEvent(event_id, event);
    } catch (...) {
      LOG_ERROR("exec object event %d %d excepted", event.fd, event_id);
    }
    if (const int cost = stopwatch.ElapsedMs(); cost > kSlowObjectEventMs) {
      LOG_NOTICE("%4d object event run ret %d, cost %d ms", event_id, result, cost);
    }
  }
}

}  // namespace pellix
