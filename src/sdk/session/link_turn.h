// A caller's turn on one link of a login: the device, the connection and the link data, kept alive
// and with the device's lock held.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "sdk/session/nvr_dev.h"

namespace pellix {

// How long the calling thread may wait for the device's lock in order to use `connection`. The
// application's threads wait their turn. A worker, which is here only through a callback, waits no
// longer than `timeout_ms`, and not at all for a connection of its own, whose answer it could not
// read; the lock itself turns it away when the holder's answer may need it.
std::optional<uint32_t> DeviceLockWait(const IConnection& connection, uint32_t timeout_ms);

class LinkTurn {
 public:
  // `id` is a login id or a link id. `operation` and `msg_id` go into the log when there is no
  // turn.
  LinkTurn(uint32_t id, uint32_t timeout_ms, const char* operation, int msg_id);

  // 0, ERR_NO_CONNECTION, or ERR_WAIT_TIMEOUT when a callback could not wait for its turn.
  int error() const { return error_; }

  // Only without an error.
  CNvrDev& device() const { return *device_; }
  IConnection& connection() const { return *connection_; }
  CDataLinkData& link() const { return *LinkOf(*connection_); }

  // Before a wait on a link that has yet to be given its worker.
  void AwaitNewLink() const { device_->lock().SetReader(nullptr); }

  int SendMsgWait(PendingRequest request, uint32_t link_id = 0) const {
    return link().SendMsgWait(connection(), std::move(request), timeout_ms_, link_id);
  }

 private:
  int Take(uint32_t id, const char* operation, int msg_id);

  const uint32_t timeout_ms_;
  DeviceRef device_;
  ConnectionRef connection_;
  std::optional<DeviceLock::Guard> guard_;
  const int error_;
};

}  // namespace pellix
