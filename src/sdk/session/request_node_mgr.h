// The slot in which a caller waits for the answer to the one request that it has on a link.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "NvrMsg.pb.h"
#include "framework/base/crit_sec.h"
#include "framework/base/result_codes.h"
#include "framework/base/utilities.h"
#include "framework/module/msg_package.h"

namespace pellix {

// What is pointed to belongs to the caller, and is used only while the caller waits.
struct PendingRequest {
  int msg_id = 0;
  const Message* body = nullptr;
  NvrMsg::AckMsg* ack = nullptr;
  NvrMsg::NvrConfigList* config = nullptr;  // For the exports of the configuration.
  // Runs exactly once, however the request ends, under the slot's lock and before the caller wakes.
  std::function<void(int result)> on_done = nullptr;
};

// Any thread. The first completion of a request wins; later ones find nobody waiting.
class CRequestNodeMgr {
 public:
  // From here on the request can fail; it can be answered once SetWaitRequest has named its seq.
  void BeginRequest(PendingRequest request, uint32_t seq = 0);
  void SetWaitRequest(uint32_t seq);
  bool IsOpen() const;
  // 0 while no answer is awaited.
  uint32_t GetAwaitedSeq() const;
  // The request's result, or ERR_WAIT_TIMEOUT.
  int WaitAckRequest(uint32_t timeout_ms);
  // Fails the request if it is still open, and forgets it.
  void ClearRequest();

  // If `seq` is awaited, ends the request with the result of `answer(request)`, which runs under
  // the lock and may fill the caller's messages, and returns 0. ERR_WAIT_TIMEOUT when it is not
  // awaited, or when `answer` gives an empty optional to say that this is not the answer.
  template <class Answer>
  int Complete(uint32_t seq, Answer answer) {
    std::unique_lock guard(lock_);
    if (!Awaits(seq)) return ERR_WAIT_TIMEOUT;
    const std::optional<int> result = answer(std::as_const(request_));
    if (!result) return ERR_WAIT_TIMEOUT;
    Finish(*result);
    WakeCaller(guard);
    return 0;
  }

  // As in ILinkData.
  bool IsAwaiting(uint32_t seq, int msg_id, Message* body) const;
  int SetAckResult(uint32_t seq, int result);
  // `on_parsed` sees the answer before the caller wakes.
  int OnAckRequest(const CMsgPackage& package,
                   const std::function<void(const NvrMsg::AckMsg&)>& on_parsed = nullptr);
  // Ends whatever request is open.
  void SetResult(int result);

  // 0 or ERR_PARSE_FAILED.
  static int ParsePackageBody(const CMsgPackage& package, Message& message) {
    return SafeParseFromArray(message, package.GetBody()) ? 0 : ERR_PARSE_FAILED;
  }

 private:
  bool Awaits(uint32_t seq) const { return open_ && seq != 0 && seq == seq_; }
  void Finish(int result);
  void WakeCaller(std::unique_lock<CCritSec>& guard);

  mutable CCritSec lock_;
  std::condition_variable finished_;
  PendingRequest request_;
  bool open_ = false;
  uint32_t seq_ = 0;
  int result_ = 0;
};

// Keeps a request in its slot for as long as the caller's messages exist, and no longer.
class ScopedRequest {
 public:
  ScopedRequest(CRequestNodeMgr& slot, PendingRequest request, uint32_t seq = 0) : slot_(slot) {
    slot_.BeginRequest(std::move(request), seq);
  }
  ScopedRequest(const ScopedRequest&) = delete;
  ScopedRequest& operator=(const ScopedRequest&) = delete;
  ~ScopedRequest() { slot_.ClearRequest(); }

  int Wait(uint32_t timeout_ms) { return slot_.WaitAckRequest(timeout_ms); }

 private:
  CRequestNodeMgr& slot_;
};

}  // namespace pellix
