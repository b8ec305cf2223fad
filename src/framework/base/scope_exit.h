// Runs an action on every way out of a scope, an exception included.
#pragma once

#include <utility>

namespace pellix {

template <class Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    // A clean-up that runs out of memory must not end the application.
    try {
      if (armed_) action_();
    } catch (...) {
    }
  }

  void Dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

}  // namespace pellix
