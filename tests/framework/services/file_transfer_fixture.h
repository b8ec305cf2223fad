// Both file-transfer modules on one worker, with a link whose caller the test plays.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/result_codes.h"
#include "framework/harness/worker_test.h"
#include "framework/module/module_manager.h"
#include "framework/services/file_transfer_receiver_module.h"
#include "framework/services/file_transfer_sender_module.h"
#include "support/transfer_packets.h"

namespace pellix::test {

// The sequence number of the request that the caller waits for; Send uses it unless told
// otherwise.
constexpr uint32_t kStartSeq = 77;
constexpr int kPeersRefusal = 23;

using Controls = std::vector<Control>;
using Packets = std::vector<Packet>;

// Adds the login whose password FakeLinkData::MatchesLogin accepts.
template <class Request>
Request Signed(Request request) {
  return WithUser(std::move(request), "user", "right");
}

// Plays the caller's side of a link. Await sets the one request that is open, the modules find it
// with IsAwaiting and answer it with SetAckResult, and everything they report stays in public
// fields for the tests to read.
class FakeLinkData final : public ILinkData {
 public:
  // Replaces a request that is still open and clears the previous answer, so a result seen later
  // belongs to this one.
  void Await(int msg_id, const Message& request) {
    awaited_ = Packet{msg_id, 0, kStartSeq, request.SerializeAsString()};
    result.reset();
  }

  bool IsTimeOut() const override { return timed_out; }
  // Fills in the request only if both the number and the id match; a body that does not parse
  // counts as not awaited.
  bool IsAwaiting(uint32_t seq, int msg_id, Message* request) override {
    return awaited_ && awaited_->seq == seq && awaited_->msg_id == msg_id &&
           request->ParseFromString(awaited_->body);
  }
  int SetAckResult(uint32_t seq, int code) override {
    if (caller_leaves || !awaited_ || awaited_->seq != seq) return ERR_WAIT_TIMEOUT;
    // A request is answered once: a second answer finds nothing open and gets ERR_WAIT_TIMEOUT.
    awaited_.reset();
    result = code;
    // Keeps the state at the moment of the answer, which shows whether a module changed the state
    // before or after it.
    state_at_result = state;
    return 0;
  }
  int OnAckRequest(const CMsgPackage&) override { return ERR_WAIT_TIMEOUT; }
  bool MatchesLogin(const NvrMsg::LoginInfo& user) const override {
    return user.password() == "right";
  }
  TransferState GetTransferState() const override { return state; }
  void SetTransferState(TransferState value) override { state = value; }
  void SetProgress(int value) override { progress = value; }
  void DeliverFileData(std::string_view chunk) override { delivered += chunk; }

  bool timed_out = false;
  bool caller_leaves = false;  // While its answer is being handled.
  std::optional<int> result;
  TransferState state = TransferState::kIdle;
  TransferState state_at_result = TransferState::kIdle;
  int progress = 0;
  std::string delivered;

 private:
  std::optional<Packet> awaited_;
};

class FileTransferTest : public WorkerTest {
 protected:
  FileTransferTest() {
    StartModules(
        {&CFileTransferReceiverModule::Instance(), &CFileTransferSenderModule::Instance()});
    Use(ConnectTcp());
  }
  // While the folder is still the working directory.
  ~FileTransferTest() override { worker_.GetThreadModDataMgr(ModDataKind::kFileTransfer).Clear(); }

  // Makes it the link that the other operations act on.
  void Use(Link link, bool with_link_data = true) {
    link_.emplace(std::move(link));
    // New for every link, so no result or progress carries over. It exists even when the
    // connection is not given it, and then its fields stay untouched.
    data_ = RefPtr(new FakeLinkData);
    if (with_link_data) link_->connection->SetLinkData(data_);
  }

  // These return once the library has reacted.
  void Send(const Packet& packet) {
    link_->peer.Send(packet);
    Settle(*link_);
  }
  void Send(int msg_id, const Message& body, uint32_t seq = kStartSeq) {
    Send({msg_id, 0, seq, body.SerializeAsString()});
  }
  void Advance(int64_t ms) {
    worker_.Advance(ms);
    Settle(*link_);
  }

  // What has arrived under that id since the last call.
  Packets Take(int msg_id) {
    // Lets whatever is still under way arrive first, so that an empty result means that nothing
    // was sent.
    Settle(*link_);
    Packets& received = link_->peer.received;
    // Moves the wanted packets to the end and keeps the order within both groups; the others stay
    // for a later call with their own id.
    const auto first = std::stable_partition(received.begin(), received.end(),
                                             [&](const Packet& p) { return p.msg_id != msg_id; });
    const Packets taken(first, received.end());
    received.erase(first, received.end());
    return taken;
  }
  Controls TakeControls(int msg_id) {
    Controls controls;
    for (const Packet& packet : Take(msg_id)) controls.push_back(ControlOf(packet));
    return controls;
  }
  // The code of the one EVENT_COMMON_ERROR since the last call.
  std::optional<int> TakeRefusal() {
    // Empties the list as it reads it, so each call sees only new events. For these events fd
    // holds the sequence number of the request, and any other number, or more than one event,
    // gives nullopt.
    const std::vector<Event> events = std::exchange(events_[EVENT_COMMON_ERROR], {});
    if (events.size() != 1 || events[0].fd != kStartSeq) return {};
    return static_cast<int>(events[0].value);
  }

  // Destroyed before worker_, which belongs to the base class. Whatever the worker's transfer data
  // still has to do in this folder must therefore happen in the destructor above.
  WorkingFolder folder_;
  std::optional<Link> link_;
  RefPtr<FakeLinkData> data_;
};

}  // namespace pellix::test
