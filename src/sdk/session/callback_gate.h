// The only way from a link to the application's callbacks, so that a stop can shut it and then
// know that no callback is running.
#pragma once

#include <chrono>
#include <condition_variable>

#include "framework/base/crit_sec.h"
#include "sdk/session/link_callbacks.h"

namespace pellix {

// Any thread. No lock is held while a callback runs.
class CallbackGate {
 public:
  // Held for the length of a callback. It is false when the gate is shut; else it gives a
  // consistent copy of the callbacks and their user values.
  class Pass {
   public:
    explicit Pass(CallbackGate& gate) : Pass(gate, Purpose::kData) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass();

    explicit operator bool() const { return gate_ != nullptr; }
    const LinkCallbacks& operator*() const { return callbacks_; }
    const LinkCallbacks* operator->() const { return &callbacks_; }

   private:
    friend class CallbackGate;
    enum class Purpose { kData, kEnd };

    Pass(CallbackGate& gate, Purpose purpose);

    CallbackGate* gate_ = nullptr;
    const Pass* outer_ = nullptr;  // The one that this thread held before.
    LinkCallbacks callbacks_;
  };

  // Also opens the gate.
  void Reset();
  void Set(const LinkCallbacks& callbacks);
  LinkCallbacks Get() const;

  // From now on only the end callback passes.
  void Shut();
  // Calls the end callback, unless it has been called before.
  void RunEndCallback(int link_id);

  // Waits for the callbacks in progress, but not for one that the caller is inside of. With
  // `for_end` it also waits until the end callback has run.
  void WaitIdle(std::chrono::steady_clock::time_point deadline, bool for_end);

  // Whether the calling thread is inside a callback of any link.
  static bool IsInsideCallback();

 private:
  mutable CCritSec lock_;
  std::condition_variable pass_returned_;
  LinkCallbacks callbacks_;
  bool shut_ = false;
  int passes_ = 0;
};

}  // namespace pellix
