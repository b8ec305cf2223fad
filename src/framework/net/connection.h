// One socket of the library, with its send list and receive buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "framework/base/counters.h"
#include "framework/base/crit_sec.h"
#include "framework/module/connection_interface.h"
#include "framework/net/line_buffer.h"
#include "framework/net/packet.h"
#include "platform/socket.h"

namespace pellix {

class ISocketHandler;

// Other threads touch the socket only under the send lock, and its worker takes it away under that
// lock. So packets never mix, and nobody can use a number that the system has given out again.
// Nothing is logged under that lock: the log's sink may be this very connection.
class CConnection final : public IConnection {
 public:
  static constexpr size_t kMaxSendList = 10000;

  enum class FlushResult { kEmptied, kMoreToSend, kFailed };

  ~CConnection() override;

  // Both take a connection fresh from the pool, and enter it in the registry.
  void Init(platform::Socket socket, ConnectionStatus status, ISocketHandler& handler,
            IDataManager* owner, platform::Endpoint peer);
  void InitAccepted(AcceptedSocket& accepted, const IConnection& listener);

  int GetFd() const override { return fd_; }
  ConnectionStatus GetStatus() const override { return status_; }
  SocketKind GetSocketKind() const override;
  size_t MaxPacketSize() const override;
  platform::Endpoint GetPeerAddr() const override;
  void SetPeerAddr(platform::Endpoint peer) override;
  uint32_t GetLinkId() const override { return link_id_; }
  IDataManager* GetDataManager() const override { return owner_; }
  ILinkData* GetLinkData() const override { return link_.get(); }
  uint32_t GetSeq() const override { return seq_; }
  uint32_t NextSeq() override;
  bool SendMsg(int msg_id, const Message* body, uint32_t seq = 0, uint32_t link_id = 0,
               const Message* ext = nullptr) override;
  bool SendMsg(int msg_id, std::string_view body, uint32_t seq = 0, uint32_t link_id = 0,
               std::string_view ext = {}) override;
  size_t SendListSize() const override { return unsent_count_; }
  void CloseConnection(CloseMode mode, CloseReason reason) override;
  bool IsCloseRequested() const override { return close_requested_; }
  void SetDrainFlag(bool drain) override;
  bool HasUnhandledInput() override;
  uint64_t MarkArrived() override;

  void SetDataManager(IDataManager& owner) override { owner_ = &owner; }
  void SetLinkId(uint32_t link_id) override { link_id_ = link_id; }
  void SetLinkData(RefPtr<ILinkData> link) override;
  int GetDeliveryMode() const override { return local_.delivery_mode; }
  bool IsReverseLink() const override { return local_.reverse_link; }
  void SetReverseLink() override { local_.reverse_link = true; }
  DataStatistics& GetDataStatistics() override { return local_.statistics; }
  uint64_t GetPacketEnd() const override { return local_.packet_end; }
  int64_t GetAliveDeadline() const override { return local_.alive_deadline; }
  void SetAliveTimeout(int64_t ms) override { local_.alive_deadline = Now() + ms; }
  void SetAliveCheck(bool check) override { local_.alive_check = check; }
  void SetTimeoutEventFlag(bool flag) override { local_.timeout_event = flag; }
  void SetHeartBeatTime(int64_t ms) override { local_.heartbeat_time = Now() + ms; }
  void SetHeartBeatSend(bool send) override { local_.heartbeat_send = send; }
  bool CheckHeartBeat() const override;

  // ---- Any thread ----

  // Writes at once if nothing is queued, else queues. A full list loses its older half.
  bool SendPacket(PacketPtr packet);
  // One attempt past the send list, for sockets that carry no packets. As ISocketHandler::Send.
  int SendBytes(std::string_view bytes);
  bool SendListEmpty() const { return unsent_count_ == 0; }

  // ---- The socket handlers and the reactor, on the owning worker ----

  ISocketHandler& GetHandler() const { return *handler_; }
  platform::Socket& GetSocket() { return socket_; }
  CLineBuffer& GetRecvBuffer() { return recv_buffer_; }
  // The reads of the socket, counted for MarkArrived. The datagrams that it took out come first.
  platform::IoResult ReceiveStream(void* data, size_t size);
  platform::IoResult ReceiveDatagram(void* data, size_t size, platform::Endpoint* sender);
  // `size` bytes have been read into the receive buffer.
  void CommitRead(size_t size) { recv_buffer_.CommitWrite(size); }
  // The packet about to be dispatched takes up the first `size` bytes of the receive buffer.
  void CutPacket(size_t size);
  // Whether MarkArrived has taken out datagrams that are not read yet.
  bool HasSetAsideInput() const { return set_aside_count_ != 0; }
  void SetStatus(ConnectionStatus status) { status_ = status; }
  void SetDeliveryMode(int mode) { local_.delivery_mode = mode; }
  bool GetTimeoutEventFlag() const { return local_.timeout_event; }
  // Whether datagrams from other addresses than the peer's are ignored.
  bool IsPeerFixed() const { return local_.peer_fixed; }
  void FixPeer() { local_.peer_fixed = true; }
  void SetHandlingInput(bool handling) { handling_input_ = handling; }
  bool TakeDrainFlag() { return drain_ && drain_.exchange(false); }

  // Sends what is queued, but not so much that the worker's other connections starve.
  FlushResult OnWrite();
  // True once for each deadline that passes.
  bool TakePassedAliveDeadline(int64_t now);
  // Whether a requested close need wait no longer for the send list.
  bool IsReadyToClose(int64_t now);
  // Marks the connection closed. The number stays taken for as long as the caller holds the result.
  platform::Socket DetachSocket();

 private:
  // What only the owning worker uses.
  struct LocalState {
    int delivery_mode = kDeliverToModules;
    bool reverse_link = false;
    bool peer_fixed = false;
    bool alive_check = true;
    bool timeout_event = false;
    bool heartbeat_send = false;
    int64_t alive_deadline = 0;
    int64_t heartbeat_time = 0;
    int64_t close_deadline = 0;
    uint64_t packet_end = 0;
    DataStatistics statistics;
  };

  struct SetAsideDatagram {
    uint64_t mark;
    platform::Endpoint sender;
    std::string bytes;
  };

  void OnRelease() override;
  void ResetState();
  int64_t Now() const;
  void WakeOwner() const;
  // Under the receive lock.
  void SetAsideWaitingDatagrams();

  bool NeedsSegments(int msg_id, size_t payload_size) const;
  // These two run under the send lock.
  FlushResult WriteCurrent(Counter attempts, Counter bytes_sent);
  size_t PushSendPacket(PacketPtr packet);

  // Set before the connection is shared, and kept until its last reference is gone.
  ISocketHandler* handler_ = nullptr;
  RefPtr<ILinkData> link_;

  std::atomic<int> fd_{platform::kNoSocket};
  std::atomic<ConnectionStatus> status_{ConnectionStatus::kClosed};
  std::atomic<IDataManager*> owner_{nullptr};
  std::atomic<uint64_t> peer_{0};
  std::atomic<uint32_t> link_id_{0};
  std::atomic<uint32_t> seq_{0};
  std::atomic<bool> close_requested_{false};
  std::atomic<bool> close_forced_{false};
  std::atomic<bool> drain_{false};
  std::atomic<bool> handling_input_{false};

  // Held by whoever takes data out of the socket, only for as long as that takes.
  CCritSec receive_lock_;
  // What has been taken out: the bytes of a stream, or datagrams.
  std::atomic<uint64_t> taken_{0};
  std::deque<SetAsideDatagram> set_aside_;
  std::atomic<size_t> set_aside_count_{0};

  CCritSec send_lock_;
  platform::Socket socket_;
  // The packet being written. It is not in the list, so that an overflow can't cut it in two.
  PacketPtr current_;
  std::deque<PacketPtr> send_list_;
  std::atomic<size_t> unsent_count_{0};

  LocalState local_;
  CLineBuffer recv_buffer_;
  IClassCounter class_counter_{ClassId::kConnection, "CConnection",
                               sizeof(CConnection) + CLineBuffer::kInitialCapacity};
};

}  // namespace pellix
