// Which connection serves each login and each link.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/base/crit_sec.h"
#include "framework/module/connection_interface.h"
#include "sdk/session/data_link_data.h"

namespace pellix {

// Any thread. A data link stays here until its worker has closed it, also after a stop or a logout,
// so that whoever must wait for its callbacks can still find it.
class CSdkSessionMgr {
 public:
  // Under the connection's link id.
  void RegisterConnection(IConnection& connection);
  // Only if the entry is this connection's, and not a newer one's under the same id.
  bool RemoveConnectionByLoginID(const IConnection& connection);
  bool CloseRemoveConnection(uint32_t id, CloseReason reason);
  void ClearAll();

  ConnectionRef GetConnectionByLoginID(uint32_t id) const;
  // Null for one that is closing.
  ConnectionRef GetOpenConnection(uint32_t id) const;
  // The further links of a login that are not closed yet.
  std::vector<LinkRef> GetDataLinks(uint32_t login_id) const;

  // Ends the link, fails a request that waits on it with ERR_LINK_CLOSED, and closes its
  // connection. A connection that it gets only later is closed as it is attached.
  void CloseLink(CDataLinkData& link, CloseReason reason) const;

  // The position of a playback or a download; 0 for any other id.
  uint64_t GetLinkRecvBytes(uint32_t id) const;

 private:
  mutable CCritSec lock_;
  std::map<uint32_t, ConnectionRef> connections_;
};

}  // namespace pellix
