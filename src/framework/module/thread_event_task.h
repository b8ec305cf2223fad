// Work that an application thread hands to a worker and waits for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/base/crit_sec.h"
#include "framework/module/connection_interface.h"
#include "framework/module/hand_over_queue.h"

namespace pellix {

// Counted, so that a poster whose wait is over can leave while the task is still queued.
class CThreadEventTask : public CRefCounter {
 public:
  CThreadEventTask(ConnectionRef connection, const Message& payload);
  ~CThreadEventTask() override;

  IConnection& connection() const { return *connection_; }
  const Message& payload() const { return *payload_; }

  void Complete(int result);
  // The task's result, or ERR_WAIT_TIMEOUT.
  int WaitDone(uint32_t timeout_ms);

 private:
  const ConnectionRef connection_;
  const std::unique_ptr<Message> payload_;

  CCritSec lock_;
  std::condition_variable done_;
  std::optional<int> result_;
};

class CThreadEventTaskQueue : public HandOverQueue<CThreadEventTask> {
 public:
  // On the worker: raises EVENT_THREAD_TASK for each task.
  void RunAll();
  void ReleaseAll();
};

}  // namespace pellix
