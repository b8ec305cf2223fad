#include "framework/net/tcp_socket_handler.h"

#include <algorithm>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"
#include "framework/module/packet_dispatch.h"
#include "platform/poller.h"

namespace pellix {
namespace {

using platform::IoStatus;
using platform::LastSocketError;

constexpr int kListenBacklog = 20;
// With a backlog of frames, reading several at once saves system calls and acknowledgements.
constexpr size_t kReadAheadPackets = 3;
constexpr size_t kMaxReadAhead = 256 * 1024;

// Makes room for the next read and returns how much it should ask for; 0 when there is no room,
// and then `why` tells the memory that ran out from the limit that was reached.
//
// Only the front half of the buffer is read into freely, so a packet that begins there has room to
// end where it lies. Beyond that half a read stops after the header of the next packet. What is
// then left to move to the front is that header, never part of a frame.
size_t PrepareRead(CLineBuffer& buffer, CloseReason* why) {
  CMsgPackage unfinished;
  size_t skipped = 0;
  unfinished.Parse(buffer.PeekData(), &skipped);
  const size_t total = unfinished.GetAwaitedLen();
  const size_t have = buffer.DataLen();
  if (have <= PacketHeader::kSize) buffer.Compact();

  const size_t needed = std::min(total + PacketHeader::kSize, CLineBuffer::kMaxCapacity);
  const size_t missing = total == 0 ? 1 : needed - have;
  const size_t roomy = 2 * std::min(kReadAheadPackets * total, kMaxReadAhead);
  if (buffer.Capacity() < roomy) buffer.Grow(std::max(roomy, 2 * buffer.Capacity()));
  if (!buffer.EnsureFree(missing)) {
    // Within the limit, only the allocation can have failed.
    *why = have + missing > CLineBuffer::kMaxCapacity ? CLOSE_REASON_TCP_BUFFER_FULL
                                                      : CLOSE_REASON_TCP_NO_MEMORY;
    return 0;
  }
  const size_t back_half = buffer.Capacity() / 2;
  return std::max(missing, buffer.FreeTail() - std::min(buffer.FreeTail(), back_half));
}

}  // namespace

RefPtr<CConnection> CTcpSocketHandler::DoConnect(uint16_t port, const std::string& ip,
                                                 int timeout_ms, int* status, IDataManager* owner) {
  Count(kTcpConnectCnt);
  platform::Socket socket = DoCreateFd();
  *status = socket ? Connect(socket, port, ip, timeout_ms) : SOCK_ERR_CREATE;
  if (*status != SOCK_OK && *status != SOCK_ERR_PENDING) {
    LOG_ERROR("login connect failed %d %d", platform::kNoSocket, *status);
    return nullptr;
  }
  return NewConnection(std::move(socket),
                       *status == SOCK_OK ? ConnectionStatus::kOpen : ConnectionStatus::kConnecting,
                       owner, {*platform::ParseIpv4(ip), port});
}

SocketResult CTcpSocketHandler::Connect(platform::Socket& socket, uint16_t port,
                                        const std::string& ip, int timeout_ms) {
  if (const int result = DoInitFd(socket, 0, /*reuse=*/false)) {
    LOG_ERROR("DoInitFd failed! nRet=%d", result);
    return SOCK_ERR_INIT;
  }
  const auto address = platform::ParseIpv4(ip);
  switch (address ? socket.Connect({*address, port}) : platform::ConnectStatus::kFailed) {
    case platform::ConnectStatus::kConnected:
      return SOCK_OK;
    case platform::ConnectStatus::kInProgress:
      return timeout_ms == 0 ? SOCK_ERR_PENDING : WaitForConnect(socket, timeout_ms);
    case platform::ConnectStatus::kFailed:
      break;
  }
  LOG_ERROR("connect failed! lastErr=%d, ip:%s:%d", LastSocketError(), ip.c_str(), port);
  return SOCK_ERR_CONNECT;
}

SocketResult CTcpSocketHandler::WaitForConnect(const platform::Socket& socket, int timeout_ms) {
  platform::PollEntry entry;
  entry.fd = socket.fd();
  entry.want_write = entry.connecting = true;
  const int ready = platform::PollOne(entry, timeout_ms);
  if (ready == 0) {
    LOG_ERROR("connect timeout! lastErr=%d", LastSocketError());
    return SOCK_ERR_TIMEOUT;
  }
  if (ready < 0) {
    LOG_ERROR("connect select failed! lastErr=%d", LastSocketError());
    return SOCK_ERR_SELECT;
  }
  if (entry.failed || !entry.writable) {
    LOG_ERROR("connect failed! unknown status:lastErr=%d", LastSocketError());
    return SOCK_ERR_UNKNOWN;
  }
  return SOCK_OK;
}

RefPtr<CConnection> CTcpSocketHandler::DoListen(uint16_t port, const std::string& ip,
                                                IDataManager* owner, int* status) {
  platform::Socket socket = OpenBound(&port, status);
  if (!socket) return nullptr;
  if (!socket.Listen(kListenBacklog)) {
    *status = LastSocketError();
    LOG_ERROR("listen failed! err=%d", *status);
    return nullptr;
  }
  return NewConnection(std::move(socket), ConnectionStatus::kListening, owner,
                       {platform::ParseIpv4(ip).value_or(0), port});
}

int CTcpSocketHandler::DoInitFd(platform::Socket& socket, uint16_t port, bool reuse) {
  // Every write is a whole packet, so there is nothing to gain by waiting for more.
  socket.SetNoDelay();
  if (const int result = SetUpSocket(socket, port, reuse)) return result;
  if (!IsLogged(kLogError)) return SOCK_OK;
  if (const auto size = socket.GetBufferSize(platform::SocketBuffer::kSend)) {
    LOG_AT(kLogError, ":get tcp socket opt SO_SNDBUF size: %d", *size);
  } else {
    LOG_ERROR("get socket opt SO_SNDBUF ret err: %d, errno=%d\r\n", -1, LastSocketError());
  }
  return SOCK_OK;
}

int CTcpSocketHandler::Send(platform::Socket& socket, platform::Endpoint /*peer*/,
                            std::string_view bytes) {
  const platform::IoResult sent = socket.Send(bytes.data(), bytes.size());
  if (sent.status == IoStatus::kWouldBlock) return kSendWouldBlock;
  if (sent.status != IoStatus::kOk || sent.bytes == 0) return kSendFailed;
  return static_cast<int>(sent.bytes);
}

void CTcpSocketHandler::LogSendFailure(const CConnection& connection) const {
  LOG_AS("CTcpSocketHandler::DoSend", kLogError,
         " error:error do send socket closed: iSendLen = %d, fd:%d, err:%d, conn=%p", kSendFailed,
         connection.GetId(), LastSocketError(), Address(&connection));
}

void CTcpSocketHandler::OnConnected(CConnection& connection) {
  const Event event{connection.GetFd(), &connection};
  connection.GetDataManager()->OnObjectEvent(EVENT_CONNECTION_CONNECTED, event);
  RaiseEvent(EVENT_CONNECTION_CONNECTED, event);
  Count(kAsyncConnectedCnt);
}

bool CTcpSocketHandler::ReadOnce(CConnection& connection, Input input) {
  CLineBuffer& buffer = connection.GetRecvBuffer();
  CloseReason no_room = CLOSE_REASON_TCP_BUFFER_FULL;
  const size_t wanted = PrepareRead(buffer, &no_room);
  if (wanted == 0) {
    DoCloseConnection(connection, no_room);
    return false;
  }

  const platform::IoResult read = connection.ReceiveStream(buffer.WriteSpace(), wanted);
  if (read.status == IoStatus::kWouldBlock) return false;
  if (read.status != IoStatus::kOk) {
    LOG_INFO("connect closed abnormal, fd=%d, errno=%d, recvLen=%zu", connection.GetFd(),
             LastSocketError(), wanted);
    DoCloseConnection(connection, CLOSE_REASON_TCP_READ_FAILED);
    return false;
  }
  if (read.bytes == 0) {
    LOG_INFO("connect closed normal, fd=%d, recvSize=%zu", connection.GetFd(), wanted);
    DoCloseConnection(connection, CLOSE_REASON_PEER_CLOSED);
    return false;
  }

  Count(kTcpRecvCnt);
  Count(kTcpRecBytes, static_cast<int64_t>(read.bytes));
  connection.CommitRead(read.bytes);
  CutPackets(connection, read.bytes, input);
  return read.bytes == wanted;
}

int CTcpSocketHandler::OnClosing(CConnection& connection, platform::Socket& socket,
                                 CloseReason reason) {
  const int error = LastSocketError();
  const IDataManager* owner = connection.GetDataManager();
  LOG_ERROR("socket closed: fd:%d, reason=%d, err:%d p=%p, thid=%d", socket.fd(), reason, error,
            Address(&connection), owner ? owner->GetThreadId() : -1);
  Count(kTcpCloseCnt);
  return error;
}

}  // namespace pellix
