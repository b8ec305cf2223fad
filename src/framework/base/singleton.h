// The base of every process-wide service object.
#pragma once

#include <atomic>
#include <memory>

#include "framework/base/crit_sec.h"

namespace pellix {

// Deletes every singleton, the youngest first. No other thread may be using one.
void DestroySingletons();

// Has DestroySingletons call `destroy`.
void RegisterSingleton(void (*destroy)());

// T is created on first use, from any thread. It is not a static object, because the process may
// exit while threads still use it: the library decides at unload whether deleting is safe.
template <class T>
class ISingleton {
 public:
  ISingleton(const ISingleton&) = delete;
  ISingleton& operator=(const ISingleton&) = delete;

  static T& Instance() {
    T* instance = instance_.load(std::memory_order_acquire);
    return instance ? *instance : Create();
  }

  // Deletes the current instance, which no other thread may be using. After a null, the next
  // Instance creates a new one.
  static void SetInstance(std::unique_ptr<T> instance) {
    if (instance) RegisterSingleton(&Destroy);
    const std::unique_ptr<T> previous(instance_.exchange(instance.release()));
  }

 protected:
  ISingleton() = default;
  ~ISingleton() = default;

 private:
  static T& Create() {
    static CCritSec& lock = *new (lock_storage_) CCritSec;
    const CAutoCritSec guard(lock);
    if (!instance_.load()) SetInstance(std::make_unique<T>());
    return *instance_.load();
  }

  static void Destroy() { SetInstance(nullptr); }

  static inline std::atomic<T*> instance_{nullptr};
  // The lock is never destroyed, so that it still works while the library is being unloaded.
  alignas(CCritSec) static inline unsigned char lock_storage_[sizeof(CCritSec)];
};

}  // namespace pellix
