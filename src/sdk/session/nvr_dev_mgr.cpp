#include "sdk/session/nvr_dev_mgr.h"

namespace pellix {

CNvrDevMgr::NewLogin CNvrDevMgr::NewLoginDev(DeviceKey key) {
  const CAutoCritSec guard(new_login_lock_);
  NewLogin login;
  if (DeviceRef old = FindLoginDev(key); old && RemoveLoginDev(*old)) {
    login.replaced = std::move(old);
  }
  if (const uint32_t id = AllocLoginID()) {
    login.device = DeviceRef(CNvrDevObjectPool::Instance().GetObject().release());
    login.device->Init(id, std::move(key));
    AddPoint(login.device);
  }
  return login;
}

bool CNvrDevMgr::RemoveLoginDev(CNvrDev& device) {
  device.EndDataLinks();
  return RealsePoint(device);
}

uint32_t CNvrDevMgr::AllocLoginID() {
  for (uint32_t tried = 0; tried < kLastLoginId; ++tried) {
    last_login_id_ = last_login_id_ % kLastLoginId + 1;
    if (!GetPoint(last_login_id_)) return last_login_id_;
  }
  return 0;
}

DeviceRef CNvrDevMgr::FindLoginDev(const DeviceKey& key) const {
  const auto found = Select([&](const CNvrDev& device) { return device.key() == key; });
  return found.empty() ? nullptr : found.front();
}

DeviceRef CNvrDevMgr::GetLoginDev(const IConnection& connection) const {
  const CDataLinkData* link = LinkOf(connection);
  DeviceRef device = link ? GetLoginDev(link->GetId()) : nullptr;
  return device && device->FindLink(link->GetId()).get() == link ? device : nullptr;
}

void CNvrDevMgr::NotifyStatus(PellixStatus status, uint32_t id) const {
  const StatusReceiver receiver = registrations_.status.Get();
  if (!receiver.callback) return;
  receiver.callback(status, static_cast<int>(id), static_cast<int>(receiver.user1), receiver.user2);
}

void CNvrDevMgr::NotifyAlarm(const NvrMsg::NvrAlarmInfo& alarm) const {
  const AlarmReceiver receiver = registrations_.alarm.Get();
  if (!receiver.callback) return;
  receiver.callback(alarm.cmd(), alarm.type(), alarm.chid(), alarm.ip().c_str(),
                    alarm.has_info() ? alarm.info().c_str() : nullptr, receiver.user);
}

}  // namespace pellix
