#include "framework/module/thread_mod_data.h"

#include <utility>

namespace pellix {

bool CThreadModDataMgr::Add(int fd, std::unique_ptr<CBaseThreadModData> data) {
  if (!data) return false;
  Remove(fd);
  data->SetFd(fd);
  entries_.emplace(fd, std::move(data));
  return true;
}

CBaseThreadModData* CThreadModDataMgr::Get(int fd) const {
  const auto entry = entries_.find(fd);
  return entry == entries_.end() ? nullptr : entry->second.get();
}

std::unique_ptr<CBaseThreadModData> CThreadModDataMgr::Detach(int fd) {
  auto node = entries_.extract(fd);
  return node ? std::move(node.mapped()) : nullptr;
}

bool CThreadModDataMgr::Remove(int fd) {
  std::unique_ptr<CBaseThreadModData> data = Detach(fd);
  if (!data) return false;
  if (data.get() == running_) removed_while_running_ = std::move(data);
  return true;
}

void CThreadModDataMgr::Execute(IDataManager& worker, int64_t now) {
  ForEach([&](CBaseThreadModData& data) {
    if (now < data.GetNextTime()) return;
    data.SetNextTime(now + data.GetInterval());
    running_ = &data;
    data.OnTimeOut(worker, now);
    running_ = nullptr;
    removed_while_running_.reset();
  });
}

void CThreadData::RemoveAll(int fd) {
  for (CThreadModDataMgr& manager : managers_) manager.Remove(fd);
}

void CThreadData::ClearAll() {
  for (CThreadModDataMgr& manager : managers_) manager.Clear();
}

}  // namespace pellix
