#include "framework/net/connection.h"

#include <google/protobuf/message.h>

#include <cstring>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/socket_handler.h"
#include "framework/services/packet_segment_module.h"
#include "platform/clock.h"
#include "platform/poller.h"
#include "protocol/message_ids.h"

namespace pellix {
namespace {

constexpr int kMaxPacketsPerFlush = 100;
// A peer that has stopped reading must not keep a closing connection open for ever.
constexpr int64_t kCloseLingerMs = 10000;
// The reason that the log gives for a cleared send list.
constexpr int kClearedByReset = 1;

size_t SizeOf(const Message* message) { return message ? message->ByteSizeLong() : 0; }

// Relies on the sizes that SizeOf has just cached.
char* Serialize(const Message* message, char* out) {
  if (!message) return out;
  return reinterpret_cast<char*>(
      message->SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(out)));
}

}  // namespace

CConnection::~CConnection() {
  LOG_INFO("Delete connection fd=%d:%d, linkData=%p, this=%p", GetFd(), GetId(),
           Address(link_.get()), Address(this));
}

void CConnection::Init(platform::Socket socket, ConnectionStatus status, ISocketHandler& handler,
                       IDataManager* owner, platform::Endpoint peer) {
  SetId(socket.fd());
  fd_ = socket.fd();
  socket_ = std::move(socket);
  status_ = status;
  handler_ = &handler;
  owner_ = owner;
  if (owner) link_id_ = IDataManager::NextSeq();
  SetPeerAddr(peer);
  CConnMgr::Instance().AddPoint(RefPtr(this));
}

void CConnection::InitAccepted(AcceptedSocket& accepted, const IConnection& listener) {
  Init(std::move(accepted.socket), ConnectionStatus::kOpen,
       static_cast<const CConnection&>(listener).GetHandler(), listener.GetDataManager(),
       accepted.peer);
  SetDeliveryMode(listener.GetDeliveryMode());
}

void CConnection::OnRelease() {
  ResetState();
  CConnectionObjectPool::Instance().ReleaseConnection(std::unique_ptr<CConnection>(this));
}

void CConnection::ResetState() {
  DetachSocket();
  handler_ = nullptr;
  link_ = nullptr;
  owner_ = nullptr;
  peer_ = 0;
  link_id_ = 0;
  seq_ = 0;
  close_requested_ = false;
  close_forced_ = false;
  drain_ = false;
  handling_input_ = false;
  taken_ = 0;
  set_aside_.clear();
  set_aside_count_ = 0;
  local_ = {};
  recv_buffer_.Reset();
}

SocketKind CConnection::GetSocketKind() const {
  return handler_ ? handler_->GetSocketKind() : SocketKind::kTcp;
}

size_t CConnection::MaxPacketSize() const { return handler_ ? handler_->MaxPacketSize() : 0; }

platform::Endpoint CConnection::GetPeerAddr() const {
  const uint64_t peer = peer_;
  return {static_cast<uint32_t>(peer >> 16), static_cast<uint16_t>(peer)};
}

void CConnection::SetPeerAddr(platform::Endpoint peer) {
  peer_ = uint64_t{peer.address} << 16 | peer.port;
}

void CConnection::SetLinkData(RefPtr<ILinkData> link) {
  // Letting go of the link data leaves the link id alone: the connection still serves that link
  // while it closes.
  if (link) link_id_ = link->GetId();
  link_ = std::move(link);
}

uint32_t CConnection::NextSeq() {
  const uint32_t seq = ++seq_;
  return seq != 0 ? seq : ++seq_;
}

// The tick's time is exact enough for deadlines of seconds, and spares each packet a clock call.
// Only the worker may read it, though.
int64_t CConnection::Now() const {
  const IDataManager* owner = owner_;
  return owner && owner->IsOwnThread() ? owner->GetCurTime() : platform::TickMs();
}

void CConnection::WakeOwner() const {
  if (IDataManager* owner = owner_) owner->Wake();
}

bool CConnection::NeedsSegments(int msg_id, size_t payload_size) const {
  return PacketHeader::kSize + payload_size > MaxPacketSize() && msg_id != MSG_PACKAGE_SEGMENT;
}

bool CConnection::SendMsg(int msg_id, const Message* body, uint32_t seq, uint32_t link_id,
                          const Message* ext) {
  if (!handler_) return false;
  if (link_id == 0) link_id = link_id_;
  if (seq == 0) seq = NextSeq();
  const size_t body_size = SizeOf(body);
  const size_t ext_size = SizeOf(ext);
  if (NeedsSegments(msg_id, ext_size + body_size)) {
    return CPacketSegmentModule::SendSegmented(*this, msg_id, body, seq, link_id, ext);
  }

  PacketPtr packet =
      CPacketObjectPool::Instance().GetPacket(PacketHeader::kSize + ext_size + body_size);
  if (!packet || !packet->WriteHeader(msg_id, link_id, seq, ext_size, body_size)) return false;
  Serialize(body, Serialize(ext, packet->DataAt(PacketHeader::kSize)));
  if (msg_id != REQ_HEART_BEAT && msg_id != ACK_HEART_BEAT) {
    LOG_TRACE("MsgLog:DoMessageSend fd! %d, msgID=%d, seq=%d", GetFd(), msg_id, seq);
  }
  return SendPacket(std::move(packet));
}

bool CConnection::SendMsg(int msg_id, std::string_view body, uint32_t seq, uint32_t link_id,
                          std::string_view ext) {
  if (!handler_) return false;
  if (link_id == 0) link_id = link_id_;
  if (seq == 0) seq = NextSeq();
  if (NeedsSegments(msg_id, ext.size() + body.size())) {
    return CPacketSegmentModule::SendSegmentedRaw(*this, msg_id, body, seq, link_id, ext);
  }

  PacketPtr packet =
      CPacketObjectPool::Instance().GetPacket(PacketHeader::kSize + ext.size() + body.size());
  return packet && packet->WritePacket(msg_id, link_id, seq, body, ext) &&
         SendPacket(std::move(packet));
}

bool CConnection::SendPacket(PacketPtr packet) {
  std::unique_lock guard(send_lock_);
  if (!packet || !socket_ || close_forced_) return false;

  const bool was_idle = SendListEmpty();
  size_t dropped = 0;
  if (was_idle && status_ != ConnectionStatus::kConnecting) {
    current_ = std::move(packet);
    // Direct writes of every kind of socket share the TCP counters.
    const FlushResult result = WriteCurrent(kTcpSendCnt, kTcpSendBytes);
    if (result == FlushResult::kEmptied) return true;
    if (result == FlushResult::kFailed) {
      guard.unlock();
      handler_->LogSendFailure(*this);
      CloseConnection(CloseMode::kForce, CLOSE_REASON_SEND_FAILED);
      return false;
    }
  } else {
    dropped = PushSendPacket(std::move(packet));
  }
  unsent_count_ = send_list_.size() + (current_ ? 1 : 0);
  guard.unlock();

  // The worker starts to watch for writability.
  if (was_idle) WakeOwner();
  if (dropped > 0) RaiseEvent(EVENT_PACKET_DROPED, {GetFd(), this, static_cast<intptr_t>(dropped)});
  return true;
}

size_t CConnection::PushSendPacket(PacketPtr packet) {
  const size_t dropped = send_list_.size() >= kMaxSendList ? kMaxSendList / 2 : 0;
  send_list_.erase(send_list_.begin(), send_list_.begin() + static_cast<ptrdiff_t>(dropped));
  send_list_.push_back(std::move(packet));
  Count(kSendDelayCnt);
  return dropped;
}

CConnection::FlushResult CConnection::WriteCurrent(Counter attempts, Counter bytes_sent) {
  const std::string_view bytes = current_->GetBytes();
  const int sent = handler_->Send(socket_, GetPeerAddr(), bytes);
  Count(attempts);
  // A failure and a full buffer give negative results, which would take bytes back off the count.
  if (sent > 0) Count(bytes_sent, sent);
  Count(kMsgSendCnt);
  if (sent == kSendWouldBlock) {
    Count(kSendWaitCnt);
    return FlushResult::kMoreToSend;
  }
  if (sent > 0 && static_cast<size_t>(sent) < bytes.size()) {
    Count(kSendPartCnt);
    current_->DropFront(static_cast<size_t>(sent));
    return FlushResult::kMoreToSend;
  }
  current_.reset();
  if (sent <= 0) return FlushResult::kFailed;
  Count(kSendOKCnt);
  return FlushResult::kEmptied;
}

CConnection::FlushResult CConnection::OnWrite() {
  // The peer is still reading, so a requested close can go on waiting.
  local_.close_deadline = 0;
  const bool tcp = GetSocketKind() == SocketKind::kTcp;
  const CAutoCritSec guard(send_lock_);
  FlushResult result = FlushResult::kEmptied;
  for (int i = 0; i < kMaxPacketsPerFlush && result == FlushResult::kEmptied; ++i) {
    if (!current_) {
      if (send_list_.empty()) break;
      current_ = std::move(send_list_.front());
      send_list_.pop_front();
    }
    result = WriteCurrent(tcp ? kTcpSendCnt : kUdpSendCnt, tcp ? kTcpSendBytes : kUdpSendBytes);
  }
  unsent_count_ = send_list_.size() + (current_ ? 1 : 0);
  if (result == FlushResult::kFailed) return result;
  return SendListEmpty() ? FlushResult::kEmptied : FlushResult::kMoreToSend;
}

int CConnection::SendBytes(std::string_view bytes) {
  std::unique_lock guard(send_lock_);
  if (!socket_) return kSendFailed;
  const int sent = handler_->Send(socket_, GetPeerAddr(), bytes);
  guard.unlock();
  if (sent == kSendFailed) handler_->LogSendFailure(*this);
  return sent;
}

void CConnection::CloseConnection(CloseMode mode, CloseReason reason) {
  {
    const CAutoCritSec guard(send_lock_);
    if (!socket_) return;
    close_requested_ = true;
    if (mode == CloseMode::kForce) {
      close_forced_ = true;
      socket_.ShutdownBoth();
    }
  }
  LOG_INFO("close conn fd=%d, status=%d, nforce=%d, p=%p, reason=%d", GetId(),
           static_cast<int>(GetStatus()), static_cast<int>(mode), Address(this), reason);
  WakeOwner();
}

bool CConnection::IsReadyToClose(int64_t now) {
  if (!close_requested_) return false;
  if (local_.close_deadline == 0) local_.close_deadline = now + kCloseLingerMs;
  return close_forced_ || SendListEmpty() || now >= local_.close_deadline;
}

platform::Socket CConnection::DetachSocket() {
  std::unique_lock guard(send_lock_);
  close_requested_ = true;
  status_ = ConnectionStatus::kClosed;
  fd_ = platform::kNoSocket;
  platform::Socket socket = std::move(socket_);
  const PacketPtr partial = std::move(current_);
  const size_t queued = send_list_.size();
  send_list_.clear();
  unsent_count_ = 0;
  guard.unlock();

  if (partial || queued > 0) {
    LOG_AS("CConnection::ClearSendList", kLogInfo,
           ":fd=%d, clear send list, size=%zu, pUnsendPaket=%p, reason=%d", GetId(), queued,
           Address(partial.get()), kClearedByReset);
  }
  return socket;
}

void CConnection::SetDrainFlag(bool drain) {
  drain_ = drain;
  if (drain) WakeOwner();
}

bool CConnection::HasUnhandledInput() {
  // MarkArrived, which sets datagrams aside, waits for this lock.
  const CAutoCritSec guard(send_lock_);
  if (!socket_) return false;
  platform::PollEntry entry;
  entry.fd = socket_.fd();
  // In this order: the worker takes input only while the flag is set.
  return platform::PollOne(entry, 0) > 0 || HasSetAsideInput() || handling_input_;
}

uint64_t CConnection::MarkArrived() {
  bool set_aside = false;
  uint64_t mark = 0;
  {
    // The one keeps the socket open, the other keeps the worker from reading it meanwhile.
    const CAutoCritSec guard(send_lock_);
    const CAutoCritSec reading(receive_lock_);
    if (socket_ && GetSocketKind() == SocketKind::kTcp) {
      mark = taken_ + socket_.UnreadBytes();
    } else {
      const size_t before = set_aside_.size();
      if (socket_) SetAsideWaitingDatagrams();
      set_aside = set_aside_.size() > before;
      mark = taken_;
    }
  }
  // They no longer make the socket readable.
  if (set_aside) WakeOwner();
  return mark;
}

void CConnection::SetAsideWaitingDatagrams() {
  // The largest datagram there is.
  std::string scratch(0x10000, '\0');
  for (;;) {
    platform::Endpoint sender;
    const platform::IoResult read = socket_.ReceiveFrom(scratch.data(), scratch.size(), &sender);
    if (read.status == platform::IoStatus::kWouldBlock ||
        read.status == platform::IoStatus::kFailed) {
      break;
    }
    ++taken_;
    // A datagram lost on the way is lost to the worker, as if it had read it itself.
    if (read.status != platform::IoStatus::kOk) continue;
    set_aside_.push_back({taken_, sender, scratch.substr(0, read.bytes)});
  }
  set_aside_count_ = set_aside_.size();
}

platform::IoResult CConnection::ReceiveStream(void* data, size_t size) {
  const CAutoCritSec reading(receive_lock_);
  const platform::IoResult read = socket_.Receive(data, size);
  if (read.status == platform::IoStatus::kOk) taken_ += read.bytes;
  return read;
}

platform::IoResult CConnection::ReceiveDatagram(void* data, size_t size,
                                                platform::Endpoint* sender) {
  const CAutoCritSec reading(receive_lock_);
  if (set_aside_.empty()) {
    const platform::IoResult read = socket_.ReceiveFrom(data, size, sender);
    if (read.status == platform::IoStatus::kOk ||
        read.status == platform::IoStatus::kDatagramLost) {
      local_.packet_end = ++taken_;
    }
    return read;
  }
  SetAsideDatagram datagram = std::move(set_aside_.front());
  set_aside_.pop_front();
  set_aside_count_ = set_aside_.size();
  local_.packet_end = datagram.mark;
  if (datagram.bytes.size() > size) return {platform::IoStatus::kDatagramLost};
  std::memcpy(data, datagram.bytes.data(), datagram.bytes.size());
  if (sender) *sender = datagram.sender;
  return {platform::IoStatus::kOk, datagram.bytes.size()};
}

void CConnection::CutPacket(size_t size) {
  // A datagram's packets all end with it.
  if (GetSocketKind() != SocketKind::kTcp) return;
  local_.packet_end = taken_ - recv_buffer_.DataLen() + size;
}

bool CConnection::CheckHeartBeat() const {
  return local_.heartbeat_send && local_.heartbeat_time != 0 && Now() >= local_.heartbeat_time;
}

bool CConnection::TakePassedAliveDeadline(int64_t now) {
  if (!local_.alive_check || local_.alive_deadline == 0 || now < local_.alive_deadline) {
    return false;
  }
  local_.alive_deadline = 0;
  return true;
}

}  // namespace pellix
