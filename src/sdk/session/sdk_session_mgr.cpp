#include "sdk/session/sdk_session_mgr.h"

#include <utility>

#include "framework/base/file_log.h"

namespace pellix {

void CSdkSessionMgr::RegisterConnection(IConnection& connection) {
  LOG_NOTICE("----Register add conn: fd:%d, clientID=%d, p=%p", connection.GetFd(),
             connection.GetLinkId(), Address(&connection));
  ConnectionRef reference(&connection);
  const CAutoCritSec guard(lock_);
  std::swap(connections_[connection.GetLinkId()], reference);
}

bool CSdkSessionMgr::RemoveConnectionByLoginID(const IConnection& connection) {
  const CAutoCritSec guard(lock_);
  const auto entry = connections_.find(connection.GetLinkId());
  if (entry == connections_.end() || entry->second.get() != &connection) return false;
  LOG_NOTICE("----Register Remove conn: fd:%d, clientID=%d, p=%p", connection.GetId(), entry->first,
             Address(&connection));
  connections_.erase(entry);
  return true;
}

bool CSdkSessionMgr::CloseRemoveConnection(uint32_t id, CloseReason reason) {
  std::unique_lock guard(lock_);
  const auto entry = connections_.extract(id);
  guard.unlock();
  if (!entry) return false;
  IConnection& connection = *entry.mapped();
  LOG_NOTICE("----Register del conn: fd:%d, clientID=%d, p=%p reason=%d", connection.GetFd(), id,
             Address(&connection), reason);
  connection.CloseConnection(CloseMode::kForce, reason);
  return true;
}

void CSdkSessionMgr::ClearAll() {
  std::map<uint32_t, ConnectionRef> released;
  const CAutoCritSec guard(lock_);
  released.swap(connections_);
}

ConnectionRef CSdkSessionMgr::GetConnectionByLoginID(uint32_t id) const {
  const CAutoCritSec guard(lock_);
  const auto entry = connections_.find(id);
  return entry == connections_.end() ? nullptr : entry->second;
}

ConnectionRef CSdkSessionMgr::GetOpenConnection(uint32_t id) const {
  ConnectionRef connection = GetConnectionByLoginID(id);
  if (connection && connection->IsCloseRequested()) return nullptr;
  return connection;
}

std::vector<LinkRef> CSdkSessionMgr::GetDataLinks(uint32_t login_id) const {
  std::vector<LinkRef> links;
  const CAutoCritSec guard(lock_);
  for (const auto& [id, connection] : connections_) {
    if (id == login_id || LoginIdOf(id) != login_id) continue;
    if (CDataLinkData* link = LinkOf(*connection)) links.emplace_back(link);
  }
  return links;
}

void CSdkSessionMgr::CloseLink(CDataLinkData& link, CloseReason reason) const {
  link.End();
  link.slot().SetResult(ERR_LINK_CLOSED);
  const ConnectionRef connection = GetConnectionByLoginID(link.GetId());
  if (connection && LinkOf(*connection) == &link) {
    connection->CloseConnection(CloseMode::kForce, reason);
  }
}

uint64_t CSdkSessionMgr::GetLinkRecvBytes(uint32_t id) const {
  const ConnectionRef connection = GetConnectionByLoginID(id);
  CDataLinkData* link = connection ? LinkOf(*connection) : nullptr;
  // The end callback of a stopped playback may still ask how far it got.
  if (!link || (link->GetState() == LinkState::kEnded && !CallbackGate::IsInsideCallback()))
    return 0;
  return link->recv_bytes();
}

}  // namespace pellix
