// How other threads pass things to a worker.
#pragma once

#include <atomic>
#include <deque>
#include <utility>

#include "framework/base/crit_sec.h"
#include "framework/base/ref_counter.h"

namespace pellix {

// Any thread. Looking into an empty queue takes no lock.
template <class T>
class HandOverQueue {
 public:
  void Push(RefPtr<T> item) {
    const CAutoCritSec guard(lock_);
    items_.push_back(std::move(item));
    ++size_;
  }

  // Null when empty.
  RefPtr<T> Pop() {
    if (size_ == 0) return nullptr;
    const CAutoCritSec guard(lock_);
    if (items_.empty()) return nullptr;
    RefPtr<T> item = std::move(items_.front());
    items_.pop_front();
    --size_;
    return item;
  }

 private:
  CCritSec lock_;
  std::deque<RefPtr<T>> items_;
  std::atomic<int> size_{0};
};

}  // namespace pellix
