// An object pool that holds a released object back for a while before it is used again.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "framework/base/crit_sec.h"
#include "platform/clock.h"

namespace pellix {

// Any thread may call any operation.
template <class T>
class TLockedTimeObjectPool {
 public:
  static constexpr int64_t kDefaultHoldMs = 10000;
  // With this many objects waiting, memory matters more than the hold.
  static constexpr size_t kWaitingThreshold = 100;

  explicit TLockedTimeObjectPool(int64_t hold_ms = kDefaultHoldMs) : hold_ms_(hold_ms) {}

  std::unique_ptr<T> GetObject() {
    const CAutoCritSec guard(lock_);
    if (free_.empty()) ReclaimWaiting(/*force=*/false);
    if (free_.empty()) return std::make_unique<T>();
    std::unique_ptr<T> object = std::move(free_.front().object);
    free_.pop_front();
    return object;
  }

  // Runs when a last reference goes, so it can't fail: without memory the object is just deleted.
  void FreeObject(std::unique_ptr<T> object) noexcept {
    const CAutoCritSec guard(lock_);
    try {
      waiting_.push_back({std::move(object), platform::TickMs() + hold_ms_});
    } catch (const std::bad_alloc&) {
    }
  }

  // Deletes the oldest idle objects beyond `keep`.
  void Trim(size_t keep) {
    const CAutoCritSec guard(lock_);
    if (waiting_.size() >= kWaitingThreshold) ReclaimWaiting(/*force=*/true);
    while (free_.size() > keep) free_.pop_front();
  }

  void Clear() {
    const CAutoCritSec guard(lock_);
    free_.clear();
    waiting_.clear();
  }

  size_t Size() const {
    const CAutoCritSec guard(lock_);
    return free_.size() + waiting_.size();
  }

 private:
  struct Entry {
    std::unique_ptr<T> object;
    int64_t hold_ends;
  };

  // Frees the objects whose hold has ended. When too many wait and `force` is not set, frees the
  // oldest instead, whatever its age.
  void ReclaimWaiting(bool force) {
    auto end = waiting_.begin();
    if (!force && waiting_.size() >= kWaitingThreshold) {
      ++end;
    } else {
      const int64_t now = platform::TickMs();
      while (end != waiting_.end() && now >= end->hold_ends) ++end;
    }
    free_.splice(free_.end(), waiting_, waiting_.begin(), end);
  }

  const int64_t hold_ms_;
  mutable CCritSec lock_;
  std::list<Entry> free_;
  std::list<Entry> waiting_;
};

}  // namespace pellix
