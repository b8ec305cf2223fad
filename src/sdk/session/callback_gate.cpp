#include "sdk/session/callback_gate.h"

#include <utility>

namespace pellix {
namespace {

thread_local const CallbackGate::Pass* innermost_pass = nullptr;

}  // namespace

CallbackGate::Pass::Pass(CallbackGate& gate, Purpose purpose) {
  const CAutoCritSec guard(gate.lock_);
  if (purpose == Purpose::kEnd ? !gate.callbacks_.end : gate.shut_) return;
  callbacks_ = gate.callbacks_;
  if (purpose == Purpose::kEnd) gate.callbacks_.end = nullptr;
  ++gate.passes_;
  gate_ = &gate;
  outer_ = std::exchange(innermost_pass, this);
}

CallbackGate::Pass::~Pass() {
  if (!gate_) return;
  innermost_pass = outer_;
  const CAutoCritSec guard(gate_->lock_);
  --gate_->passes_;
  if (gate_->shut_) gate_->pass_returned_.notify_all();
}

void CallbackGate::Reset() {
  const CAutoCritSec guard(lock_);
  callbacks_ = {};
  shut_ = false;
}

void CallbackGate::Set(const LinkCallbacks& callbacks) {
  const CAutoCritSec guard(lock_);
  callbacks_ = callbacks;
  pass_returned_.notify_all();
}

LinkCallbacks CallbackGate::Get() const {
  const CAutoCritSec guard(lock_);
  return callbacks_;
}

void CallbackGate::Shut() {
  const CAutoCritSec guard(lock_);
  shut_ = true;
}

void CallbackGate::RunEndCallback(int link_id) {
  if (const Pass pass{*this, Pass::Purpose::kEnd}) pass->end(link_id, 0, pass->user_data);
}

void CallbackGate::WaitIdle(std::chrono::steady_clock::time_point deadline, bool for_end) {
  int own_passes = 0;
  for (const Pass* pass = innermost_pass; pass; pass = pass->outer_) {
    if (pass->gate_ == this) ++own_passes;
  }
  std::unique_lock guard(lock_);
  pass_returned_.wait_until(guard, deadline,
                            [&] { return passes_ == own_passes && !(for_end && callbacks_.end); });
}

bool CallbackGate::IsInsideCallback() { return innermost_pass != nullptr; }

}  // namespace pellix
