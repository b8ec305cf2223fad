#include "framework/net/socket_handler.h"

#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/net_log.h"
#include "platform/clock.h"

namespace pellix {
namespace {

using platform::LastSocketError;

// One busy connection must not starve the others of its worker.
constexpr int kMaxReadsPerCall = 100;

constexpr int kRandomPortTries = 10;
constexpr uint16_t kFirstRandomPort = 8000;
constexpr uint16_t kLastRandomPort = 27999;

void Deliver(CConnection& connection, CMsgPackage& package) {
  if (connection.GetSocketKind() == SocketKind::kTcp) Count(kMsgRecvCnt);
  if (const int mode = connection.GetDeliveryMode(); mode != kDeliverToModules) {
    RaiseEvent(EVENT_RAW_PACKET, {connection.GetFd(), &connection, mode, &package});
  } else {
    CPacketDispatch::Instance().OnDispatch(connection, package);
  }
}

}  // namespace

int ISocketHandler::DoSend(CConnection& connection, std::string_view bytes, int tries) {
  if (bytes.empty() || tries < 0) return 0;
  size_t sent = 0;
  for (int attempt = 1;; ++attempt) {
    const int result = connection.SendBytes(bytes.substr(sent));
    if (result == kSendFailed) return result;
    if (result > 0) sent += static_cast<size_t>(result);
    if (sent == bytes.size() || attempt >= tries) return sent > 0 ? static_cast<int>(sent) : result;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SocketHandlerBase::OnSocketRead(CConnection& connection) { Read(connection, Input::kDeliver); }

void SocketHandlerBase::DrainSocket(CConnection& connection) { Read(connection, Input::kDiscard); }

void SocketHandlerBase::Read(CConnection& connection, Input input) {
  connection.SetHandlingInput(true);
  for (int i = 0; i < kMaxReadsPerCall && connection.GetSocket(); ++i) {
    if (!ReadOnce(connection, input) || connection.IsCloseRequested()) break;
  }
  connection.SetHandlingInput(false);
}

void SocketHandlerBase::CutPackets(CConnection& connection, size_t bytes_read, Input input) {
  CLineBuffer& buffer = connection.GetRecvBuffer();
  CMsgPackage package;
  while (!connection.IsCloseRequested()) {
    size_t skipped = 0;
    const bool found = package.Parse(buffer.PeekData(), &skipped);
    if (found && input == Input::kDeliver) {
      connection.CutPacket(skipped + package.GetTotalLen());
      Deliver(connection, package);
    }
    if (skipped > 0) {
      RaiseEvent(EVENT_RECV_BUFF_DISCARD,
                 {static_cast<int>(bytes_read), &connection, static_cast<intptr_t>(skipped)});
    }
    buffer.Consume(skipped + package.GetTotalLen());
    if (!found) return;
  }
  // Nothing more will be dispatched, so nothing is worth keeping.
  buffer.Consume(buffer.DataLen());
}

void SocketHandlerBase::OnSocketWrite(CConnection& connection) {
  const bool tcp = IsTcp();
  const CConnection::FlushResult result = connection.OnWrite();
  if (result == CConnection::FlushResult::kFailed) {
    if (tcp) LOG_ERROR("send failed , errno=%d", LastSocketError());
    DoCloseConnection(connection,
                      tcp ? CLOSE_REASON_TCP_WRITE_FAILED : CLOSE_REASON_UDP_WRITE_FAILED);
  } else if (result == CConnection::FlushResult::kEmptied && connection.IsCloseRequested()) {
    DoCloseConnection(connection, tcp ? CLOSE_REASON_TCP_FLUSHED : CLOSE_REASON_UDP_FLUSHED);
  }
}

void SocketHandlerBase::DoCloseConnection(CConnection& connection, CloseReason reason) {
  const RefPtr keep_alive(&connection);
  platform::Socket socket = connection.DetachSocket();
  if (!socket) return;
  CNetLog::Instance().RemoveSink(socket.fd());
  const Event event{socket.fd(), &connection, OnClosing(connection, socket, reason)};
  // The peer need not wait for the handlers, which may call the application.
  socket.ShutdownBoth();
  RaiseEvent(EVENT_CONNECTION_CLOSE, event);
  RaiseEvent(EVENT_AFTER_CONNECTION_CLOSE, event);
}

platform::Socket SocketHandlerBase::OpenBound(uint16_t* port, int* status) {
  platform::Socket socket = DoCreateFd();
  if (!socket) {
    *status = LastSocketError();
    LOG_ERROR("DoCreateFd failed , errno=%d%s", *status, ExtraLineEnd());
    return {};
  }
  if (*port != 0) {
    *status = DoInitFd(socket, *port, /*reuse=*/true);
    if (*status == SOCK_OK) return socket;
    if (IsTcp()) {
      LOG_ERROR("DoInitFd failed! nRet=%d ,listen port=%d", *status, *port);
    } else {
      LOG_ERROR("DoInitFd failed! nRet=%d", *status);
    }
    return {};
  }

  // A generator of our own: seeding rand would disturb the application's sequence.
  std::minstd_rand random(static_cast<uint32_t>(platform::TickMs()) + IDataManager::NextSeq());
  for (int i = 0; i < kRandomPortTries; ++i) {
    *port = std::uniform_int_distribution(kFirstRandomPort, kLastRandomPort)(random);
    *status = DoInitFd(socket, *port, /*reuse=*/true);
    if (*status == SOCK_OK) return socket;
  }
  *status = LastSocketError();
  LOG_ERROR("DoInitFd select listen port failed errno=%d%s", *status, ExtraLineEnd());
  return {};
}

RefPtr<CConnection> SocketHandlerBase::NewConnection(platform::Socket socket,
                                                     ConnectionStatus status, IDataManager* owner,
                                                     platform::Endpoint peer) {
  RefPtr<CConnection> connection = CConnectionObjectPool::Instance().GetFreeConnection();
  connection->Init(std::move(socket), status, *this, owner, peer);
  return connection;
}

int SocketHandlerBase::SetUpSocket(platform::Socket& socket, uint16_t port, bool reuse) const {
  if (reuse && !socket.SetReuseAddress()) {
    LOG_ERROR("%s failed! lastErr=%d", IsTcp() ? "setsockopt" : "setsockopt1", LastSocketError());
    return SOCK_ERR_CREATE;
  }
  if (!socket.SetBufferSize(platform::SocketBuffer::kSend, kSocketBufferSize)) {
    LOG_ERROR("setsockopt SO_SNDBUF failed! lastErr=%d", LastSocketError());
  }
  if (!socket.SetNonBlocking()) {
    LOG_ERROR("%s failed! lastErr=%d,iRet=%d", IsTcp() ? "ioctlsocket" : "setsockopt1",
              LastSocketError(), -1);
  }
  if (port != 0 && !socket.Bind({0, port})) {
    LOG_ERROR("bind failed! port=%d, lastErr=%d,iRet=%d", port, LastSocketError(), -1);
    return SOCK_ERR_INIT;
  }
  return SOCK_OK;
}

}  // namespace pellix
