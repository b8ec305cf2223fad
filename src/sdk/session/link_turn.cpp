#include "sdk/session/link_turn.h"

#include "framework/base/file_log.h"
#include "framework/module/base_thread.h"
#include "framework/module/data_manager.h"
#include "sdk/session/nvr_dev_mgr.h"
#include "sdk/session/sdk_global_data_module.h"

namespace pellix {

std::optional<uint32_t> DeviceLockWait(const IConnection& connection, uint32_t timeout_ms) {
  if (!CBaseThread::Current()) return std::nullopt;
  return IsOnOwnWorker(connection) ? 0 : timeout_ms;
}

LinkTurn::LinkTurn(uint32_t id, uint32_t timeout_ms, const char* operation, int msg_id)
    : timeout_ms_(timeout_ms), error_(Take(id, operation, msg_id)) {}

int LinkTurn::Take(uint32_t id, const char* operation, int msg_id) {
  const auto missing = [&](const char* lookup) {
    LOG_AS(operation, kLogError, " error:%s failed %d, loginID=%d", lookup, msg_id, id);
    return ERR_NO_CONNECTION;
  };
  connection_ = Sessions().GetOpenConnection(id);
  if (!connection_) return missing("GetConnectionByLoginID");
  device_ = CNvrDevMgr::Get().GetLoginDev(id);
  if (!device_) return missing("GetLoginDev");
  if (!LinkOf(*connection_)) return missing("pConn->GetLinkData");

  if (!guard_.emplace(device_->lock(), DeviceLockWait(*connection_, timeout_ms_),
                      WorkerOf(*connection_))) {
    return ERR_WAIT_TIMEOUT;
  }
  // The link may have gone while others had their turns.
  return connection_->IsCloseRequested() ? missing("GetConnectionByLoginID") : 0;
}

}  // namespace pellix
