// The root of what one thread owns: its connections, module data, timers and object events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/base/counters.h"
#include "framework/module/base_module.h"
#include "framework/module/connection_interface.h"
#include "framework/module/thread_event_task.h"
#include "framework/module/thread_mod_data.h"

namespace pellix {

// Asks AddConnectionToThread for the worker with the fewest connections.
constexpr int kLeastLoadedThread = -1;

// A worker's set of connections, as modules see it. That worker only.
class IReactor {
 public:
  virtual ~IReactor() = default;
  virtual bool AddConnection(IConnection& connection) = 0;
  virtual IConnection* Find(int fd) const = 0;
  virtual void ForEachConnection(const std::function<void(IConnection&)>& visit) = 0;
};

class IDataManager {
 public:
  virtual ~IDataManager() = default;

  // ---- Any thread ----

  // A worker's index; -1 for what is no worker.
  virtual int GetThreadId() const { return -1; }
  virtual bool IsOwnThread() const { return false; }
  // Ends the worker's wait for sockets, so that it looks at its queues and connections again.
  virtual void Wake() {}
  // Has the worker raise EVENT_THREAD_TASK. False for what is no worker.
  virtual bool PostTask(RefPtr<CThreadEventTask> /*task*/) { return false; }
  // Hands a connection over for good. From then on the worker may use it at any moment.
  virtual bool AddConnectionToThread(IConnection& connection, int thread_index) = 0;
  bool AddConnectionToOwnThread(IConnection& connection) {
    return AddConnectionToThread(connection, GetThreadId());
  }
  // One sequence for the whole process, from 1 to 0x6FFFFFFF and round again.
  static uint32_t NextSeq();

  // ---- Its own thread ----

  virtual int Init() { return 0; }
  virtual int AfterInit() { return 0; }
  virtual void UnInit() = 0;
  // The periodic housekeeping.
  virtual void CleanData() = 0;

  // The time of the current tick.
  virtual int64_t GetCurTime() const = 0;
  virtual void SetCurTime(int64_t now) = 0;
  virtual CThreadCounter& GetThreadCounter() = 0;

  virtual IReactor* GetReactor() { return nullptr; }
  bool AddToReactor(IConnection& connection);
  IConnection* FindConnection(int fd);

  virtual CThreadModDataMgr& GetThreadModDataMgr(ModDataKind kind) = 0;
  virtual void RemoveAllModData(int fd) = 0;
  bool AddModData(ModDataKind kind, int fd, std::unique_ptr<CBaseThreadModData> data) {
    return GetThreadModDataMgr(kind).Add(fd, std::move(data));
  }
  CBaseThreadModData* GetModData(ModDataKind kind, int fd) {
    return GetThreadModDataMgr(kind).Get(fd);
  }
  bool RemoveModData(ModDataKind kind, int fd) { return GetThreadModDataMgr(kind).Remove(fd); }

  // An object event goes only to the modules that registered for it on that socket. A handler may
  // unregister; the other handlers of the same event still run.
  virtual void RegisterObjectEvent(int fd, int event_id, IBaseModule& module) = 0;
  virtual void UnregisterObjectEvent(int fd, int event_id) = 0;
  virtual void RemoveObjectEvents(int fd) = 0;
  virtual void OnObjectEvent(int event_id, const Event& event) = 0;
};

class CDataManager : public IDataManager {
 public:
  bool AddConnectionToThread(IConnection& connection, int thread_index) override;

  void UnInit() override;
  void CleanData() override;

  int64_t GetCurTime() const override { return now_; }
  void SetCurTime(int64_t now) override { now_ = now; }
  CThreadCounter& GetThreadCounter() override { return counters_; }

  CThreadModDataMgr& GetThreadModDataMgr(ModDataKind kind) override {
    return data_.GetModDataMgr(kind);
  }
  void RemoveAllModData(int fd) override { data_.RemoveAll(fd); }

  void RegisterObjectEvent(int fd, int event_id, IBaseModule& module) override;
  void UnregisterObjectEvent(int fd, int event_id) override;
  void RemoveObjectEvents(int fd) override;
  void OnObjectEvent(int event_id, const Event& event) override;

 private:
  int64_t now_ = 0;
  CThreadData data_;
  CThreadCounter counters_;
  // By socket, then by event.
  std::map<int, std::map<int, std::vector<IBaseModule*>>> object_events_;
};

// Whether the calling thread is the one that reads the connection, and so can't wait for it.
inline bool IsOnOwnWorker(const IConnection& connection) {
  const IDataManager* owner = connection.GetDataManager();
  return owner && owner->IsOwnThread();
}

// The worker that reads the connection; null while it has been handed to none.
inline const IDataManager* WorkerOf(const IConnection& connection) {
  const IDataManager* owner = connection.GetDataManager();
  return owner && owner->GetThreadId() >= 0 ? owner : nullptr;
}

}  // namespace pellix
