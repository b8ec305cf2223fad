#include "sdk/session/device_lock.h"

#include <chrono>

#include "framework/module/base_thread.h"
#include "framework/module/data_manager.h"

namespace pellix {

void DeviceLock::SetReader(const IDataManager* reader) {
  const CAutoCritSec guard(state_lock_);
  reader_ = reader;
  WakeWorkers();
}

bool DeviceLock::Acquire(std::optional<uint32_t> timeout_ms, const IDataManager* reader) {
  std::unique_lock guard(state_lock_);
  if (!held_) {
    reader_ = reader;
    return held_ = true;
  }

  Waiter waiter{{}, reader, CBaseThread::Current() != nullptr};
  if (MustNotWait(waiter)) return false;
  waiters_.push_back(&waiter);
  // The holder may turn to this worker's connections at any time, a new holder too.
  const auto done = [&] { return waiter.granted || MustNotWait(waiter); };
  if (!timeout_ms) {
    waiter.wake.wait(guard, done);
  } else {
    waiter.wake.wait_for(guard, std::chrono::milliseconds(*timeout_ms), done);
  }
  if (!waiter.granted) waiters_.remove(&waiter);
  return waiter.granted;
}

void DeviceLock::Release() {
  const CAutoCritSec guard(state_lock_);
  held_ = !waiters_.empty();
  reader_ = nullptr;
  if (!held_) return;
  Waiter* const next = waiters_.front();
  waiters_.pop_front();
  next->granted = true;
  reader_ = next->reader;
  next->wake.notify_one();
  WakeWorkers();
}

bool DeviceLock::MustNotWait(const Waiter& waiter) const {
  return waiter.on_worker && (!reader_ || reader_->IsOwnThread());
}

void DeviceLock::WakeWorkers() {
  for (Waiter* waiter : waiters_) {
    if (waiter->on_worker) waiter->wake.notify_one();
  }
}

}  // namespace pellix
