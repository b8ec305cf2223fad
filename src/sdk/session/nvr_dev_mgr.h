// The logins by id, and the application's process-wide callbacks.
#pragma once

#include <cstdint>
#include <utility>

#include "framework/base/ref_object_mgr.h"
#include "sdk/runtime/registrations.h"
#include "sdk/session/nvr_dev.h"

namespace pellix {

// Any thread. A login is here from its start until it is logged out or replaced, also when its
// link has been lost.
class CNvrDevMgr : public IRefObjectMgr<uint32_t, CNvrDev> {
 public:
  static constexpr uint32_t kLastLoginId = 0xD952;

  struct NewLogin {
    DeviceRef device;    // Null when every id is taken.
    DeviceRef replaced;  // The login that had the same key. The caller ends it.
  };

  // The main frame's.
  static CNvrDevMgr& Get();

  // In one step, so that two logins with the same key can't both stay.
  NewLogin NewLoginDev(DeviceKey key);
  // Takes the login out. Its links end first, so a logout that no longer finds it can be sure that
  // none of them will begin to call back. True for the call that did it.
  bool RemoveLoginDev(CNvrDev& device);
  DeviceRef FindLoginDev(const DeviceKey& key) const;
  // By a login id, or by the id of one of the login's links.
  DeviceRef GetLoginDev(uint32_t id) const { return GetPoint(LoginIdOf(id)); }
  // The login that a connection really serves. A connection that came in through a port server has
  // an id too, which may equal a login's.
  DeviceRef GetLoginDev(const IConnection& connection) const;

  Registrations& registrations() { return registrations_; }
  void NotifyStatus(PellixStatus status, uint32_t id) const;
  void NotifyAlarm(const NvrMsg::NvrAlarmInfo& alarm) const;

 private:
  // 0 when there is none.
  uint32_t AllocLoginID();

  CCritSec new_login_lock_;
  uint32_t last_login_id_ = 0;
  Registrations registrations_;
};

}  // namespace pellix
