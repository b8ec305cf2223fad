// Lets the callers of one recorder take turns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <optional>

#include "framework/base/crit_sec.h"

namespace pellix {

class IDataManager;

// It is held while its holder waits for the recorder, so unlike a mutex it is fair, first come
// first served, and a wait for it can be given up. Not recursive.
//
// The holder's answer is read by a worker, which must not be kept waiting here itself: it could not
// read that answer, and every link that it serves would stand still. So the lock knows which worker
// that is, and a worker that it may be is refused at once. While the holder can't tell (a link that
// has no worker yet), that is any worker.
class DeviceLock {
 public:
  // Holds the lock, if it could be had, until it is destroyed.
  class Guard {
   public:
    // Without a time-out it waits for as long as it takes. `reader` is the worker that will read
    // the holder's answer, null when that is not known.
    explicit Guard(DeviceLock& lock, std::optional<uint32_t> timeout_ms = std::nullopt,
                   const IDataManager* reader = nullptr)
        : lock_(lock), held_(lock.Acquire(timeout_ms, reader)) {}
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

  // The holder only: from now on its answer comes through `reader`, null when that is not known.
  void SetReader(const IDataManager* reader);

 private:
  struct Waiter {
    std::condition_variable wake;
    const IDataManager* reader;
    bool on_worker;
    bool granted = false;
  };

  bool Acquire(std::optional<uint32_t> timeout_ms, const IDataManager* reader);
  void Release();
  // Under `state_lock_`, on the waiting thread.
  bool MustNotWait(const Waiter& waiter) const;
  // Under `state_lock_`: the reader has changed, and a worker that waits may now have to give up.
  void WakeWorkers();

  CCritSec state_lock_;
  bool held_ = false;
  const IDataManager* reader_ = nullptr;
  std::list<Waiter*> waiters_;
};

}  // namespace pellix
