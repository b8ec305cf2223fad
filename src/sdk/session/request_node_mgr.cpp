#include "sdk/session/request_node_mgr.h"

#include <chrono>

namespace pellix {

void CRequestNodeMgr::BeginRequest(PendingRequest request, uint32_t seq) {
  const CAutoCritSec guard(lock_);
  request_ = std::move(request);
  open_ = true;
  seq_ = seq;
}

void CRequestNodeMgr::SetWaitRequest(uint32_t seq) {
  const CAutoCritSec guard(lock_);
  seq_ = seq;
}

bool CRequestNodeMgr::IsOpen() const {
  const CAutoCritSec guard(lock_);
  return open_;
}

uint32_t CRequestNodeMgr::GetAwaitedSeq() const {
  const CAutoCritSec guard(lock_);
  return open_ ? seq_ : 0;
}

int CRequestNodeMgr::WaitAckRequest(uint32_t timeout_ms) {
  std::unique_lock guard(lock_);
  if (open_ &&
      !finished_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return !open_; })) {
    Finish(ERR_WAIT_TIMEOUT);
  }
  return result_;
}

void CRequestNodeMgr::ClearRequest() {
  const CAutoCritSec guard(lock_);
  if (open_) Finish(ERR_SEND_FAILED);
  request_ = {};
}

bool CRequestNodeMgr::IsAwaiting(uint32_t seq, int msg_id, Message* body) const {
  const CAutoCritSec guard(lock_);
  if (!Awaits(seq) || request_.msg_id != msg_id) return false;
  if (!body) return true;
  if (!request_.body || request_.body->GetDescriptor() != body->GetDescriptor()) return false;
  body->CopyFrom(*request_.body);
  return true;
}

int CRequestNodeMgr::SetAckResult(uint32_t seq, int result) {
  return Complete(seq, [result](const PendingRequest&) { return result; });
}

int CRequestNodeMgr::OnAckRequest(const CMsgPackage& package,
                                  const std::function<void(const NvrMsg::AckMsg&)>& on_parsed) {
  int parsed = 0;
  const int awaited = Complete(package.GetSeq(), [&](const PendingRequest& request) {
    std::optional<NvrMsg::AckMsg> unwanted;
    NvrMsg::AckMsg& ack = request.ack ? *request.ack : unwanted.emplace();
    parsed = ParsePackageBody(package, ack);
    if (parsed != 0) {
      ack.set_nresult(parsed);
    } else if (on_parsed) {
      on_parsed(ack);
    }
    return ack.nresult();
  });
  return awaited != 0 ? awaited : parsed;
}

void CRequestNodeMgr::SetResult(int result) {
  std::unique_lock guard(lock_);
  if (!open_) return;
  Finish(result);
  WakeCaller(guard);
}

void CRequestNodeMgr::Finish(int result) {
  open_ = false;
  result_ = result;
  if (request_.on_done) request_.on_done(result);
}

void CRequestNodeMgr::WakeCaller(std::unique_lock<CCritSec>& guard) {
  // Unlocked first, or the caller would wake only to wait for the lock.
  guard.unlock();
  finished_.notify_one();
}

}  // namespace pellix
