#include "framework/module/thread_event_task.h"

#include <google/protobuf/message.h>

#include <chrono>
#include <utility>

#include "framework/base/result_codes.h"
#include "framework/module/packet_dispatch.h"

namespace pellix {

CThreadEventTask::CThreadEventTask(ConnectionRef connection, const Message& payload)
    : connection_(std::move(connection)), payload_(payload.New()) {
  payload_->CopyFrom(payload);
}

CThreadEventTask::~CThreadEventTask() = default;

void CThreadEventTask::Complete(int result) {
  const CAutoCritSec guard(lock_);
  result_ = result;
  done_.notify_all();
}

int CThreadEventTask::WaitDone(uint32_t timeout_ms) {
  if (timeout_ms == 0) return ERR_WAIT_TIMEOUT;
  std::unique_lock guard(lock_);
  done_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                 [this] { return result_.has_value(); });
  return result_.value_or(ERR_WAIT_TIMEOUT);
}

void CThreadEventTaskQueue::RunAll() {
  while (const RefPtr<CThreadEventTask> task = Pop()) {
    RaiseEvent(EVENT_THREAD_TASK, {task->connection().GetFd(), &task->connection(), 0, task.get()});
  }
}

void CThreadEventTaskQueue::ReleaseAll() {
  while (Pop()) {
  }
}

}  // namespace pellix
