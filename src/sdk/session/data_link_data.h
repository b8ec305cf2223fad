// The state of one link of a login, command link or data link, and the pool that recycles it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/base/counters.h"
#include "framework/base/locked_time_object_pool.h"
#include "framework/base/singleton.h"
#include "framework/module/connection_interface.h"
#include "sdk/session/callback_gate.h"
#include "sdk/session/request_node_mgr.h"

namespace pellix {

// A login id is 16 bits wide. A link id is a counter in front of its login's id.
constexpr int kLoginIdBits = 16;
constexpr uint32_t LoginIdOf(uint32_t id) { return id & ((1u << kLoginIdBits) - 1); }
constexpr bool IsLoginId(uint32_t id) { return id == LoginIdOf(id); }

struct Credentials {
  std::string user_name;
  std::string password;
};

enum class LinkState {
  kRunning,
  kEnded,     // For good: stopped, closed or given up.
  kDropping,  // A seek is under way.
};

// Any thread, but for the set-up, which is done before the link is shared.
class CDataLinkData final : public ILinkData {
 public:
  // ---- Set-up ----

  // Only a link with credentials, which the application gave, lets its peer start a file transfer.
  void Reset(uint32_t id, std::optional<Credentials> credentials);
  void DropCredentials() { credentials_.reset(); }
  // The request that opens the link, sent as soon as the link is connected.
  void StoreRequest(int msg_id, std::string body);
  // False when the message lacks a required field.
  bool StoreRequest(int msg_id, const Message& body);

  int GetStoredMsgId() const { return stored_msg_id_; }
  const std::string& GetStoredBody() const { return stored_body_; }
  // Milliseconds since the link was set up.
  int AgeMs() const;

  // ---- Requests. The caller holds the device's lock. ----

  CRequestNodeMgr& slot() { return slot_; }
  // A `link_id` of 0 means the recorder's id for this link, or without one the connection's own.
  // On the connection's own worker the request is sent, but its answer can't be waited for.
  int SendMsgWait(IConnection& connection, PendingRequest request, uint32_t timeout_ms,
                  uint32_t link_id = 0);
  // With a raw body, under `seq` or, for 0, the connection's next.
  int SendMsgDataWait(IConnection& connection, PendingRequest request, std::string_view body,
                      std::string_view ext, uint32_t timeout_ms, uint32_t seq = 0);

  // ---- Life ----

  // The time within which the start must be answered.
  void SetDeadline(int64_t ms_from_now);
  int64_t GetDeadline() const { return deadline_; }
  void ClearDeadline() { deadline_ = 0; }
  // The recorder has accepted the start, so the deadline is over and the link's end is news.
  void MarkStarted();
  bool IsStarted() const { return started_; }
  // The application will not hear of the link's end, nor get its end callback.
  void MuteEnd();

  LinkState GetState() const { return state_; }
  // Has no effect on a link that has ended.
  void SetDropping(bool dropping);
  // Its connection has closed. The gate stays open for a talk's capture, which goes on.
  void MarkClosed() { state_ = LinkState::kEnded; }
  // Ends the link and shuts its gate. True for the call that did it.
  bool End();
  // After End: waits until the application may free what it gave to the callbacks.
  void WaitForCallbacks(std::chrono::steady_clock::time_point deadline);
  CallbackGate& gate() { return gate_; }

  // ---- Streams and transfers ----

  int32_t GetServerLinkId() const { return server_link_id_; }
  void SetServerLinkId(int32_t id) { server_link_id_ = id; }
  // The position of a playback or a download.
  std::atomic<uint64_t>& recv_bytes() { return recv_bytes_; }
  // After a seek, until the worker has got past it: the connection's mark
  // (IConnection::MarkArrived) at the recorder's answer. The packets that end before it are from
  // the old position. Else 0.
  std::atomic<uint64_t>& stale_mark() { return stale_mark_; }
  uint32_t NextTalkSeq() { return ++talk_seq_; }
  int GetProgress() const { return progress_; }

  bool IsTimeOut() const override;
  bool IsAwaiting(uint32_t seq, int msg_id, Message* request) override {
    return slot_.IsAwaiting(seq, msg_id, request);
  }
  int SetAckResult(uint32_t seq, int result) override { return slot_.SetAckResult(seq, result); }
  int OnAckRequest(const CMsgPackage& package) override { return slot_.OnAckRequest(package); }
  bool MatchesLogin(const NvrMsg::LoginInfo& user) const override;
  TransferState GetTransferState() const override { return transfer_state_; }
  void SetTransferState(TransferState state) override { transfer_state_ = state; }
  void SetProgress(int progress) override { progress_ = progress; }
  void DeliverFileData(std::string_view chunk) override;

 private:
  void OnRelease() override;

  std::optional<Credentials> credentials_;
  int stored_msg_id_ = 0;
  std::string stored_body_;
  int64_t created_at_ = 0;

  CRequestNodeMgr slot_;
  CallbackGate gate_;
  std::atomic<LinkState> state_{LinkState::kRunning};
  std::atomic<int64_t> deadline_{0};  // Tick time; 0 for none.
  std::atomic<bool> started_{false};
  std::atomic<int32_t> server_link_id_{0};
  std::atomic<uint64_t> recv_bytes_{0};
  std::atomic<uint64_t> stale_mark_{0};
  std::atomic<uint32_t> talk_seq_{0};
  std::atomic<TransferState> transfer_state_{TransferState::kIdle};
  std::atomic<int> progress_{0};
  IClassCounter class_counter_{ClassId::kDataLinkData, "CDataLinkData", sizeof(CDataLinkData)};
};

using LinkRef = RefPtr<CDataLinkData>;

// Null for a connection without link data.
inline CDataLinkData* LinkOf(const IConnection& connection) {
  return static_cast<CDataLinkData*>(connection.GetLinkData());
}

// Any thread.
class CLinkDataObjectPool : public TLockedTimeObjectPool<CDataLinkData>,
                            public ISingleton<CLinkDataObjectPool> {
 public:
  static constexpr int64_t kHoldMs = 70000;

  CLinkDataObjectPool() : TLockedTimeObjectPool(kHoldMs) {}

  // It returns to the pool with its last reference.
  LinkRef Get(uint32_t id, std::optional<Credentials> credentials);
  void Release(std::unique_ptr<CDataLinkData> link);
};

}  // namespace pellix
