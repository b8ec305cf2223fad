// Lets the callers of one recorder take turns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <optional>

#include "framework/base/crit_sec.h"

namespace pellix {

// It is held while its holder waits for the recorder, so unlike a mutex it is fair, first come
// first served, and a wait for it can be given up. Not recursive.
class DeviceLock {
 public:
  // Holds the lock, if it could be had, until it is destroyed.
  class Guard {
   public:
    // Without a time-out it waits for as long as it takes.
    explicit Guard(DeviceLock& lock, std::optional<uint32_t> timeout_ms = std::nullopt)
        : lock_(lock), held_(lock.Acquire(timeout_ms)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (held_) lock_.Release();
    }

    explicit operator bool() const { return held_; }

   private:
    DeviceLock& lock_;
    const bool held_;
  };

 private:
  struct Waiter {
    std::condition_variable wake;
    bool granted = false;
  };

  bool Acquire(std::optional<uint32_t> timeout_ms);
  void Release();

  CCritSec state_lock_;
  bool held_ = false;
  std::list<Waiter*> waiters_;
};

}  // namespace pellix
