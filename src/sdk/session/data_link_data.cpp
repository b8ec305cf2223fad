#include "sdk/session/data_link_data.h"

#include <algorithm>
#include <utility>

#include "framework/module/base_thread.h"
#include "framework/module/data_manager.h"
#include "platform/clock.h"

namespace pellix {
namespace {

// Even when the recorder has used up a stop's time-out, the link's worker gets a moment to close
// it.
constexpr std::chrono::milliseconds kLeastCallbackWait{50};

// A worker that waited for an answer on its own connection would keep itself from reading it.
uint32_t PossibleWait(const IConnection& connection, uint32_t timeout_ms) {
  return IsOnOwnWorker(connection) ? 0 : timeout_ms;
}

}  // namespace

void CDataLinkData::Reset(uint32_t id, std::optional<Credentials> credentials) {
  SetId(id);
  credentials_ = std::move(credentials);
  StoreRequest(0, std::string());
  created_at_ = platform::TickMs();
  gate_.Reset();
  slot_.ClearRequest();
  state_ = LinkState::kRunning;
  deadline_ = 0;
  started_ = false;
  server_link_id_ = 0;
  recv_bytes_ = 0;
  stale_mark_ = 0;
  talk_seq_ = 0;
  transfer_state_ = TransferState::kIdle;
  progress_ = 0;
}

void CDataLinkData::OnRelease() {
  Reset(0, {});
  CLinkDataObjectPool::Instance().Release(std::unique_ptr<CDataLinkData>(this));
}

void CDataLinkData::StoreRequest(int msg_id, std::string body) {
  stored_msg_id_ = msg_id;
  stored_body_ = std::move(body);
}

bool CDataLinkData::StoreRequest(int msg_id, const Message& body) {
  if (!body.IsInitialized()) return false;
  StoreRequest(msg_id, body.SerializePartialAsString());
  return true;
}

int CDataLinkData::AgeMs() const { return static_cast<int>(platform::TickMs() - created_at_); }

int CDataLinkData::SendMsgWait(IConnection& connection, PendingRequest request, uint32_t timeout_ms,
                               uint32_t link_id) {
  const int msg_id = request.msg_id;
  const Message* const body = request.body;
  const uint32_t seq = connection.NextSeq();
  if (link_id == 0) link_id = static_cast<uint32_t>(GetServerLinkId());
  ScopedRequest pending(slot_, std::move(request), seq);
  if (!connection.SendMsg(msg_id, body, seq, link_id)) return ERR_SEND_FAILED;
  return pending.Wait(PossibleWait(connection, timeout_ms));
}

int CDataLinkData::SendMsgDataWait(IConnection& connection, PendingRequest request,
                                   std::string_view body, std::string_view ext, uint32_t timeout_ms,
                                   uint32_t seq) {
  const int msg_id = request.msg_id;
  if (seq == 0) seq = connection.NextSeq();
  ScopedRequest pending(slot_, std::move(request), seq);
  if (!connection.SendMsg(msg_id, body, seq, static_cast<uint32_t>(GetServerLinkId()), ext)) {
    return ERR_SEND_FAILED;
  }
  return pending.Wait(PossibleWait(connection, timeout_ms));
}

void CDataLinkData::SetDeadline(int64_t ms_from_now) {
  deadline_ = platform::TickMs() + ms_from_now;
}

void CDataLinkData::MarkStarted() {
  deadline_ = 0;
  started_ = true;
}

void CDataLinkData::MuteEnd() {
  started_ = false;
  gate_.Set({});
}

bool CDataLinkData::IsTimeOut() const {
  const int64_t deadline = deadline_;
  return state_ == LinkState::kEnded || (deadline != 0 && platform::TickMs() >= deadline);
}

void CDataLinkData::SetDropping(bool dropping) {
  LinkState from = dropping ? LinkState::kRunning : LinkState::kDropping;
  state_.compare_exchange_strong(from, dropping ? LinkState::kDropping : LinkState::kRunning);
}

bool CDataLinkData::End() {
  gate_.Shut();
  return state_.exchange(LinkState::kEnded) != LinkState::kEnded;
}

void CDataLinkData::WaitForCallbacks(std::chrono::steady_clock::time_point deadline) {
  // The end callback needs the link's worker, which may be this thread or be waiting for it.
  const bool for_end = IsStarted() && !CBaseThread::Current() && !CallbackGate::IsInsideCallback();
  gate_.WaitIdle(std::max(deadline, std::chrono::steady_clock::now() + kLeastCallbackWait),
                 for_end);
}

bool CDataLinkData::MatchesLogin(const NvrMsg::LoginInfo& user) const {
  return credentials_ && user.user_name() == credentials_->user_name &&
         user.password() == credentials_->password;
}

void CDataLinkData::DeliverFileData(std::string_view chunk) {
  const CallbackGate::Pass pass(gate_);
  if (!pass || !pass->data) return;
  pass->data(static_cast<int>(GetId()), PELLIX_DATA_NEXT, chunk.data(),
             static_cast<int>(chunk.size()), pass->user_data);
}

LinkRef CLinkDataObjectPool::Get(uint32_t id, std::optional<Credentials> credentials) {
  LinkRef link(GetObject().release());
  link->Reset(id, std::move(credentials));
  return link;
}

void CLinkDataObjectPool::Release(std::unique_ptr<CDataLinkData> link) {
  FreeObject(std::move(link));
  Trim(kWaitingThreshold / 2);
}

}  // namespace pellix
