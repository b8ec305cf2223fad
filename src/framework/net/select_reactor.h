// Waits for the sockets of one worker, and calls their handlers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "framework/module/data_manager.h"
#include "framework/net/connection.h"
#include "platform/poller.h"

namespace pellix {

// Its worker only, but for Count and Wake. It holds a reference to each of its connections, and
// drops it only between handlers.
class CSelectReactor final : public IReactor {
 public:
  ~CSelectReactor() override { ClearAll(); }

  // Not 0 when the reactor can't be woken, and so must not be used.
  int SetOwner(IDataManager& owner);

  bool AddConnection(IConnection& connection) override;
  IConnection* Find(int fd) const override;
  void ForEachConnection(const std::function<void(IConnection&)>& visit) override;
  bool RemoveConnectionByFd(int fd);
  // Closes every socket without raising an event.
  void ClearAll();

  // One pass: waits up to `ms` for all sockets at once, handles the ready ones, and then sees to
  // deadlines and requested closes.
  void Run(int ms, int64_t now);
  void Wake() { poller_.Wake(); }

  int Count() const { return count_; }
  size_t PendingSends() const;
  void PrintReactorInfo() const;

 private:
  // True when the pass must not wait: a connection is to be closed, or has datagrams set aside.
  bool PrepareBatch(int64_t now);
  void OnReady(CConnection& connection, const platform::PollEntry& entry);
  void OnAccept(CConnection& listener);
  void AfterSelect(int64_t now);
  void CheckAliveDeadline(CConnection& connection, int64_t now);

  IDataManager* owner_ = nullptr;
  platform::Poller poller_;
  std::map<int, RefPtr<CConnection>> connections_;
  std::atomic<int> count_{0};
  std::vector<platform::PollEntry> batch_;
};

}  // namespace pellix
