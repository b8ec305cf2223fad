// A worker whose ticks the test thread runs itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "framework/module/data_manager.h"
#include "framework/net/select_reactor.h"

namespace pellix::test {

// Its tick time stands still between calls of Advance, so that timers can be tested to the
// millisecond however slow the machine is.
class TestWorker : public CDataManager {
 public:
  TestWorker();

  // Takes what was handed over, runs the modules, and makes one pass over the sockets.
  void Tick(int wait_ms = 0);
  // Moves the tick time and the system's clocks, and ticks once.
  void Advance(int64_t ms);

  CSelectReactor& reactor() { return reactor_; }

  int GetThreadId() const override { return 0; }
  bool IsOwnThread() const override { return std::this_thread::get_id() == thread_; }
  void Wake() override;
  bool PostTask(RefPtr<CThreadEventTask> task) override;
  bool AddConnectionToThread(IConnection& connection, int thread_index) override;
  IReactor* GetReactor() override { return &reactor_; }

  int wake_count() const { return wake_count_; }

 private:
  const std::thread::id thread_ = std::this_thread::get_id();
  std::atomic<int> wake_count_{0};
  CSelectReactor reactor_;
  HandOverQueue<IConnection> handed_over_;
  CThreadEventTaskQueue tasks_;
};

}  // namespace pellix::test
