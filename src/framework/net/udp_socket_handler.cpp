#include "framework/net/udp_socket_handler.h"

#include <cerrno>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/module/packet_dispatch.h"

namespace pellix {
namespace {

using platform::IoStatus;
using platform::LastSocketError;
using platform::SocketBuffer;

constexpr int kMulticastTtl = 10;
// The number under which the log names IP_ADD_MEMBERSHIP.
constexpr int kAddMembershipOption = 12;

enum MulticastSetUpResult { kReuseFailed = 2, kBindFailed = 3, kOptionFailed = 4 };

uint32_t GroupAddress() { return *platform::ParseIpv4(CUdpBroadcastHandler::kGroup); }

int LogClose(const char* operation, const CConnection& connection, int fd, CloseReason reason) {
  const int error = LastSocketError();
  LOG_AS(operation, kLogError, " error:socket closed: fd:%d, reason=%d, err:%d, p=%p", fd, reason,
         error, Address(&connection));
  return error;
}

}  // namespace

RefPtr<CConnection> DatagramSocketHandler::DoConnect(uint16_t port, const std::string& ip,
                                                     int /*timeout_ms*/, int* status,
                                                     IDataManager* owner) {
  const auto address = platform::ParseIpv4(ip);
  if (!address) {
    *status = SOCK_ERR_CONNECT;
    return nullptr;
  }
  platform::Socket socket = DoCreateFd();
  if (!socket) {
    *status = LastSocketError();
    LOG_ERROR("DoCreateFd failed , errno=%d%s", *status, ExtraLineEnd());
    return nullptr;
  }
  *status = DoInitFd(socket, 0, /*reuse=*/false);
  if (*status != SOCK_OK) {
    LOG_ERROR("DoInitFd failed! nRet=%d", *status);
    return nullptr;
  }
  // Windows refuses to read a socket that has no port yet. Fails harmlessly if it has one.
  socket.Bind({});
  RefPtr<CConnection> connection =
      NewConnection(std::move(socket), ConnectionStatus::kOpen, owner, {*address, port});
  OnOpened(*connection);
  return connection;
}

int DatagramSocketHandler::Send(platform::Socket& socket, platform::Endpoint peer,
                                std::string_view bytes) {
  const IoStatus status = socket.SendTo(bytes.data(), bytes.size(), peer).status;
  if (status == IoStatus::kWouldBlock) return kSendWouldBlock;
  return status == IoStatus::kFailed ? kSendFailed : static_cast<int>(bytes.size());
}

void DatagramSocketHandler::LogSendFailure(const CConnection& connection) const {
  LOG_ERROR("do send udp socket closed: iSendLen = %d, fd:%d, err:%d", kSendFailed,
            connection.GetId(), LastSocketError());
}

bool DatagramSocketHandler::ReadOnce(CConnection& connection, Input input) {
  CLineBuffer& buffer = connection.GetRecvBuffer();
  platform::Endpoint sender;
  const platform::IoResult read =
      connection.ReceiveDatagram(buffer.WriteSpace(), buffer.FreeTail(), &sender);
  if (read.status == IoStatus::kWouldBlock) return false;
  if (read.status == IoStatus::kFailed) {
    LOG_INFO("%sconnect closed abnormal, fd=%d, recvSize=%zu, errno=%d",
             GetSocketKind() == SocketKind::kMulticast ? "recvfrom " : "", connection.GetFd(),
             buffer.FreeTail(), LastSocketError());
    DoCloseConnection(connection, CLOSE_REASON_UDP_READ_FAILED);
    return false;
  }
  if (read.status == IoStatus::kOk && read.bytes > 0) {
    connection.CommitRead(read.bytes);
    OnDatagram(connection, sender, input);
    buffer.Consume(buffer.DataLen());
  }
  return true;
}

RefPtr<CConnection> CUdpSocketHandler::DoListen(uint16_t port, const std::string& ip,
                                                IDataManager* owner, int* status) {
  platform::Socket socket = OpenBound(&port, status);
  if (!socket) return nullptr;
  return NewConnection(std::move(socket), ConnectionStatus::kOpen, owner,
                       {platform::ParseIpv4(ip).value_or(0), port});
}

int CUdpSocketHandler::DoInitFd(platform::Socket& socket, uint16_t port, bool reuse) {
  LOG_TRACE("%d, get socket opt SO_SNDBUF ret : %d, len=%zu, errno=%d", socket.fd(),
            socket.GetBufferSize(SocketBuffer::kSend).value_or(-1), sizeof(int), LastSocketError());
  LOG_TRACE("get socket opt SO_RCVBUF ret : %d, len=%zu, errno=%d",
            socket.GetBufferSize(SocketBuffer::kReceive).value_or(-1), sizeof(int),
            LastSocketError());
  if (!socket.SetBufferSize(SocketBuffer::kReceive, kSocketBufferSize)) {
    LOG_ERROR("setsockopt SO_RCVBUF failed! lastErr=%d", LastSocketError());
  }
  return SetUpSocket(socket, port, reuse);
}

void CUdpSocketHandler::OnDatagram(CConnection& connection, platform::Endpoint sender,
                                   Input input) {
  if (connection.IsPeerFixed() && sender.address != connection.GetPeerAddr().address) return;
  connection.SetPeerAddr(sender);
  const size_t size = connection.GetRecvBuffer().DataLen();
  Count(kUdpRecvCnt);
  Count(kUdpRecvBytes, static_cast<int64_t>(size));
  CutPackets(connection, size, input);
}

int CUdpSocketHandler::OnClosing(CConnection& connection, platform::Socket& socket,
                                 CloseReason reason) {
  Count(kUdpCloseCnt);
  return LogClose("CUdpSocketHandler::DoCloseConnection", connection, socket.fd(), reason);
}

int CUdpBroadcastHandler::DoInitFd(platform::Socket& socket, uint16_t /*port*/, bool /*reuse*/) {
  if (!socket.SetReuseAddress()) {
    LOG_ERROR("setsockopt reuse addr failed %d %d", errno, LastSocketError());
    return kReuseFailed;
  }
  if (!socket.Bind({0, kLocalPort})) {
    LOG_ERROR("bind port %d failed %d %d", kLocalPort, errno, LastSocketError());
    return kBindFailed;
  }
  if (!socket.SetMulticastTtl(kMulticastTtl)) {
    LOG_ERROR("setsockopt IP_MULTICAST_TTL failed %d %d", errno, LastSocketError());
    return kOptionFailed;
  }
  if (!socket.SetMulticastLoop(false)) {
    LOG_ERROR("setsockopt IP_MULTICAST_LOOP failed %d %d", errno, LastSocketError());
    return kOptionFailed;
  }
  if (!socket.JoinGroup(GroupAddress())) {
    LOG_ERROR("setsockopt IP_ADD_MEMBERSHIP %d failed %d %d", kAddMembershipOption, errno,
              LastSocketError());
    return kOptionFailed;
  }
  socket.SetNonBlocking();
  return SOCK_OK;
}

void CUdpBroadcastHandler::OnDatagram(CConnection& connection, platform::Endpoint /*sender*/,
                                      Input input) {
  if (input == Input::kDiscard || connection.IsCloseRequested()) return;
  const std::string_view datagram = connection.GetRecvBuffer().PeekData();
  RaiseEvent(EVENT_BROADCAST_DATA,
             {connection.GetFd(), &connection, static_cast<intptr_t>(datagram.size()),
              const_cast<char*>(datagram.data())});
}

int CUdpBroadcastHandler::OnClosing(CConnection& connection, platform::Socket& socket,
                                    CloseReason reason) {
  LogClose("CUdpBroadcastHandler::DoCloseConnection", connection, socket.fd(), reason);
  if (socket.LeaveGroup(GroupAddress())) return 0;
  LOG_ERROR("setsockopt failed: fd:%d reason:%d, err:%d", socket.fd(), reason, LastSocketError());
  return -1;
}

}  // namespace pellix
