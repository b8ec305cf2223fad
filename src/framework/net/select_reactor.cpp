#include "framework/net/select_reactor.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/module/module_manager.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/socket_handler.h"

namespace pellix {
namespace {

using platform::LastSocketError;

// The wait when the caller asks for more than a tick.
constexpr int kFallbackWaitMs = 20;
// A log line is cut before this anyway, and a worker with thousands of connections need not
// describe them all.
constexpr size_t kMaxReactorInfoLength = 4095;

bool IsClosed(const CConnection& connection) {
  return connection.GetStatus() == ConnectionStatus::kClosed;
}

}  // namespace

int CSelectReactor::SetOwner(IDataManager& owner) {
  owner_ = &owner;
  return poller_.Open() ? 0 : -1;
}

bool CSelectReactor::AddConnection(IConnection& connection) {
  const int fd = connection.GetFd();
  if (fd == platform::kNoSocket) return false;

  RefPtr<CConnection>& entry = connections_[fd];
  if (entry) {
    LOG_ERROR("add connection too fast, check is the same conn, fd=%d, reactor=%p thid=%d", fd,
              Address(this), owner_->GetThreadId());
    if (entry.get() != &connection) {
      LOG_ERROR("add connection too fast, delete conn obj now,fd=%d, thid=%d", fd,
                owner_->GetThreadId());
    }
  }
  entry = RefPtr(static_cast<CConnection*>(&connection));
  // The number may have been another socket's, closed since the last wait.
  poller_.Forget(fd);
  count_ = static_cast<int>(connections_.size());
  LOG_INFO("add connection to reactor, fd=%d, p=%p, reactor=%p th=%d", fd, Address(&connection),
           Address(this), owner_->GetThreadId());
  return true;
}

IConnection* CSelectReactor::Find(int fd) const {
  const auto entry = connections_.find(fd);
  return entry == connections_.end() ? nullptr : entry->second.get();
}

void CSelectReactor::ForEachConnection(const std::function<void(IConnection&)>& visit) {
  // A visitor may close a connection, and a close may take connections out of the map, this one or
  // any other: each stays alive until the walk is over.
  std::vector<RefPtr<CConnection>> snapshot;
  snapshot.reserve(connections_.size());
  for (const auto& [fd, connection] : connections_) snapshot.push_back(connection);
  for (const RefPtr<CConnection>& connection : snapshot) visit(*connection);
}

bool CSelectReactor::RemoveConnectionByFd(int fd) {
  const auto entry = connections_.find(fd);
  if (entry == connections_.end()) {
    LOG_INFO("remove connection from reactor failed, fd=%d thid=%d", fd, owner_->GetThreadId());
    return false;
  }
  LOG_INFO("remove connection from reactor ok, fd=%d, p=%p thid=%d, before ref=%d", fd,
           Address(entry->second.get()), owner_->GetThreadId(), entry->second->GetRefCount());
  connections_.erase(entry);
  poller_.Forget(fd);
  count_ = static_cast<int>(connections_.size());
  return true;
}

void CSelectReactor::ClearAll() {
  for (const auto& [fd, connection] : connections_) {
    poller_.Forget(fd);
    connection->DetachSocket();
  }
  connections_.clear();
  count_ = 0;
}

void CSelectReactor::Run(int ms, int64_t now) {
  assert(owner_->IsOwnThread());
  const bool busy = PrepareBatch(now);
  const int wait_ms = busy ? 0 : ms <= kTickMs ? ms : kFallbackWaitMs;
  const int ready = poller_.Wait(batch_, wait_ms);
  if (ready < 0) {
    const auto writers = std::count_if(batch_.begin(), batch_.end(),
                                       [](const auto& entry) { return entry.want_write; });
    LOG_ERROR("select return error: %d, readFdCnt:%zu, writeFdCnt:%d", LastSocketError(),
              batch_.size(), static_cast<int>(writers));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } else if (ready > 0 || busy) {
    const auto is_ready = [](const platform::PollEntry& entry) {
      return entry.readable || entry.writable || entry.failed;
    };
    for (platform::PollEntry& entry : batch_) {
      // Only a pass that was not to wait can find set-aside datagrams on a quiet socket.
      if (!busy && !is_ready(entry)) continue;
      CConnection& connection = *connections_.at(entry.fd);
      // Datagrams that another thread took out of the socket are read as if they were still in it.
      if (connection.HasSetAsideInput()) entry.readable = true;
      if (is_ready(entry)) OnReady(connection, entry);
    }
  }
  AfterSelect(now);
}

bool CSelectReactor::PrepareBatch(int64_t now) {
  batch_.clear();
  bool busy = false;
  for (const auto& [fd, connection] : connections_) {
    const bool drained =
        connection->TakeDrainFlag() && connection->GetStatus() == ConnectionStatus::kOpen;
    if (drained) connection->GetHandler().DrainSocket(*connection);
    if (IsClosed(*connection) || connection->IsReadyToClose(now)) {
      busy = true;
      continue;
    }
    if (connection->HasSetAsideInput()) busy = true;
    // The drain has had this pass's reads: a flooded link gets no second share while the others
    // wait, and what the drain left is read in the next pass.
    if (drained) continue;
    platform::PollEntry& entry = batch_.emplace_back();
    entry.fd = fd;
    entry.connecting = connection->GetStatus() == ConnectionStatus::kConnecting;
    entry.want_write = entry.connecting || !connection->SendListEmpty();
  }
  return busy;
}

void CSelectReactor::OnReady(CConnection& connection, const platform::PollEntry& entry) {
  ISocketHandler& handler = connection.GetHandler();
  if (entry.failed) {
    LOG_ERROR("select socket exception error: %d, fd:%d, close! p:%p", LastSocketError(), entry.fd,
              Address(&connection));
    handler.DoCloseConnection(connection, CLOSE_REASON_SOCKET_EXCEPTION);
    return;
  }
  if (const IDataManager* owner = connection.GetDataManager(); owner != owner_) {
    LOG_ERROR("conn data mgr error: thid: %d !=%d con=%d %p", owner ? owner->GetThreadId() : -1,
              owner_->GetThreadId(), entry.fd, Address(&connection));
    connection.SetDataManager(*owner_);
  }

  switch (connection.GetStatus()) {
    case ConnectionStatus::kClosed:
      break;
    case ConnectionStatus::kListening:
      if (entry.readable && !connection.IsCloseRequested()) OnAccept(connection);
      break;
    case ConnectionStatus::kConnecting:
      if (!entry.writable) break;
      connection.SetStatus(ConnectionStatus::kOpen);
      handler.OnConnected(connection);
      break;
    case ConnectionStatus::kOpen:
      if (entry.readable) handler.OnSocketRead(connection);
      if (entry.writable && !IsClosed(connection)) handler.OnSocketWrite(connection);
      break;
  }
}

void CSelectReactor::OnAccept(CConnection& listener) {
  AcceptedSocket accepted;
  const platform::IoStatus status = listener.GetSocket().Accept(&accepted.socket, &accepted.peer);
  if (status == platform::IoStatus::kWouldBlock) {
    std::printf("accept:MIO_WOULDBLOCK");
    return;
  }
  if (status != platform::IoStatus::kOk) {
    LOG_INFO("error: accept failed, fd->fd=%d,ret=%d,errno=%d", listener.GetFd(),
             platform::kNoSocket, LastSocketError());
    listener.GetHandler().DoCloseConnection(listener, CLOSE_REASON_ACCEPT_FAILED);
    return;
  }
  LOG_INFO("new socket accepted listenfd=%d newfd: %d, %s:%d", listener.GetFd(),
           accepted.socket.fd(), IpToString(accepted.peer.address).c_str(), accepted.peer.port);
  listener.GetHandler().DoInitFd(accepted.socket, 0, /*reuse=*/false);
  const Event event{listener.GetFd(), &listener, accepted.socket.fd(), &accepted};
  owner_->OnObjectEvent(EVENT_CONNECTION_ACCEPTED, event);
  RaiseEvent(EVENT_CONNECTION_ACCEPTED, event);
}

void CSelectReactor::AfterSelect(int64_t now) {
  for (auto entry = connections_.begin(); entry != connections_.end();) {
    CConnection& connection = *(entry++)->second;
    CheckAliveDeadline(connection, now);
    if (connection.IsReadyToClose(now)) {
      connection.GetHandler().DoCloseConnection(connection, CLOSE_REASON_REQUESTED);
    }
    if (IsClosed(connection)) {
      LOG_INFO("free session, fd=%d %d, p=%p, thid=%d", connection.GetId(), connection.GetFd(),
               Address(&connection), owner_->GetThreadId());
      RemoveConnectionByFd(connection.GetId());
    }
  }
}

void CSelectReactor::CheckAliveDeadline(CConnection& connection, int64_t now) {
  const int64_t deadline = connection.GetAliveDeadline();
  if (!connection.TakePassedAliveDeadline(now)) return;
  if (connection.GetStatus() != ConnectionStatus::kOpen) return;

  const Event event{connection.GetFd(), &connection};
  if (!connection.GetTimeoutEventFlag()) {
    RaiseEvent(EVENT_RECV_TIMEOUT, event);
    return;
  }
  LOG_ERROR("check timeout fd=%d, loginID=%d, pConn=%p, timeout:%u,cur:%u", event.fd,
            connection.GetLinkId(), Address(&connection), static_cast<unsigned>(deadline),
            static_cast<unsigned>(now));
  RaiseEvent(EVENT_HEARTBEAT_TIMEOUT, event);
}

size_t CSelectReactor::PendingSends() const {
  size_t pending = 0;
  for (const auto& [fd, connection] : connections_) pending += connection->SendListSize();
  return pending;
}

void CSelectReactor::PrintReactorInfo() const {
  std::string text;
  for (const auto& [fd, connection] : connections_) {
    if (text.size() >= kMaxReactorInfoLength) break;
    const platform::Endpoint peer = connection->GetPeerAddr();
    char line[128];
    std::snprintf(line, sizeof line, "fd:%d,ip=%s:%d, status=%d, sendList=%d, connType=%d\r\n", fd,
                  IpToString(peer.address).c_str(), peer.port,
                  static_cast<int>(connection->GetStatus()),
                  static_cast<int>(connection->SendListSize()),
                  static_cast<int>(connection->GetSocketKind()));
    text += line;
  }
  if (text.size() > kMaxReactorInfoLength) text.resize(kMaxReactorInfoLength);
  LOG_TRACE("reactor info: %d, %s", Count(), text.c_str());
}

}  // namespace pellix
