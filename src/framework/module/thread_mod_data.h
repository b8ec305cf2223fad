// What modules keep for each connection. It lives on the connection's worker and needs no lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "framework/base/counters.h"

namespace pellix {

class IDataManager;

enum class ModDataKind { kSegments, kReorder, kFileTransfer, kCount };

// One module's data for one connection, with a timer in tick time.
class CBaseThreadModData {
 public:
  explicit CBaseThreadModData(int64_t interval_ms = 0) : interval_(interval_ms) {}
  virtual ~CBaseThreadModData() = default;

  // The next time has already moved on by the interval. The data may remove itself here.
  virtual void OnTimeOut(IDataManager& /*worker*/, int64_t /*now*/) {}

  int GetFd() const { return fd_; }
  void SetFd(int fd) { fd_ = fd; }
  int64_t GetNextTime() const { return next_time_; }
  void SetNextTime(int64_t time) { next_time_ = time; }
  int64_t GetInterval() const { return interval_; }
  void SetInterval(int64_t ms) { interval_ = ms; }

 private:
  int fd_ = -1;
  int64_t next_time_ = 0;
  int64_t interval_;
};

// The data of one kind, by socket number. Whoever shares one between threads locks it.
class CThreadModDataMgr {
 public:
  // Replaces what the socket had. False for null.
  bool Add(int fd, std::unique_ptr<CBaseThreadModData> data);
  CBaseThreadModData* Get(int fd) const;
  std::unique_ptr<CBaseThreadModData> Detach(int fd);
  bool Remove(int fd);
  bool IsEmpty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

  // For a kind whose entries are all of class Data.
  template <class Data>
  Data& GetOrCreate(int fd) {
    if (!Get(fd)) Add(fd, std::make_unique<Data>());
    return static_cast<Data&>(*Get(fd));
  }

  // `visit` may add and remove entries.
  template <class Visit>
  void ForEach(Visit visit) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
      const int fd = entry->first;
      visit(*entry->second);
      entry = entries_.upper_bound(fd);
    }
  }

  // Runs the timers that are due.
  void Execute(IDataManager& worker, int64_t now);

 private:
  std::map<int, std::unique_ptr<CBaseThreadModData>> entries_;
  // Data that is removed inside its own OnTimeOut waits here until the call has returned.
  const CBaseThreadModData* running_ = nullptr;
  std::unique_ptr<CBaseThreadModData> removed_while_running_;
};

// The module data of one thread.
class CThreadData {
 public:
  CThreadModDataMgr& GetModDataMgr(ModDataKind kind) {
    return managers_[static_cast<size_t>(kind)];
  }
  void RemoveAll(int fd);
  void ClearAll();

 private:
  std::array<CThreadModDataMgr, static_cast<size_t>(ModDataKind::kCount)> managers_;
  IClassCounter class_counter_{ClassId::kThreadData, "CThreadData", sizeof(CThreadData)};
};

}  // namespace pellix
