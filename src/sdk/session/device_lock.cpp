#include "sdk/session/device_lock.h"

#include <chrono>

namespace pellix {

bool DeviceLock::Acquire(std::optional<uint32_t> timeout_ms) {
  std::unique_lock guard(state_lock_);
  if (!held_) return held_ = true;

  Waiter waiter;
  waiters_.push_back(&waiter);
  const auto granted = [&] { return waiter.granted; };
  if (!timeout_ms) {
    waiter.wake.wait(guard, granted);
  } else if (!waiter.wake.wait_for(guard, std::chrono::milliseconds(*timeout_ms), granted)) {
    waiters_.remove(&waiter);
  }
  return waiter.granted;
}

void DeviceLock::Release() {
  const CAutoCritSec guard(state_lock_);
  held_ = !waiters_.empty();
  if (!held_) return;
  Waiter* const next = waiters_.front();
  waiters_.pop_front();
  next->granted = true;
  next->wake.notify_one();
}

}  // namespace pellix
