// One login to a recorder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NvrMsg.pb.h"
#include "framework/base/locked_time_object_pool.h"
#include "sdk/session/data_link_data.h"
#include "sdk/session/device_lock.h"

namespace pellix {

// The id of the search connection, which no link of a login may take.
constexpr uint32_t kSearchLinkId = 0xAAAAAAAA;

// A new login with the same key replaces the one before.
struct DeviceKey {
  std::string ip;
  uint16_t port = 0;
  Credentials credentials;

  bool operator==(const DeviceKey& other) const {
    return ip == other.ip && port == other.port &&
           credentials.user_name == other.credentials.user_name &&
           credentials.password == other.credentials.password;
  }
};

// A right is granted by a '1' at `position` in one entry of the login reply's right list.
struct Right {
  int entry;
  size_t position;
};

// Its id is the login id. Any thread.
class CNvrDev final : public CRefObjID<uint32_t> {
 public:
  // The least time that a link has to get its start answered.
  static constexpr int64_t kLinkDeadlineMs = 8000;

  // Before the device is shared.
  void Init(uint32_t login_id, DeviceKey key);

  const DeviceKey& key() const { return key_; }
  CDataLinkData& command_link() const { return *command_link_; }
  // Held by whoever uses the request slot of any of the login's links.
  DeviceLock& lock() { return device_lock_; }

  void SetLoginReply(const NvrMsg::AckClientLogin& reply);
  bool HasRight(Right right) const;
  void FillLoginInfo(NvrMsg::LoginInfo& user) const;

  bool IsAlarmSubscribed() const { return alarm_subscribed_; }
  void SetAlarmSubscribed(bool subscribed) { alarm_subscribed_ = subscribed; }

  // A further link, whose start the caller will wait `wait_ms` for. Null, with the reason in
  // `error`, once the login has ended (ERR_NO_CONNECTION) or while its link ids are all in use
  // (ERR_NEW_FAILED).
  LinkRef NewDataLink(uint32_t wait_ms, int* error = nullptr);
  // The command link too.
  LinkRef FindLink(uint32_t id) const;
  // Ends the link, and fails a request that still waits on it.
  void RemoveDataLink(CDataLinkData& link);
  // Ends the further links, those still starting too, and allows no new ones. It closes none.
  void EndDataLinks();
  // Ends the login: gives its further links to the caller, and allows no new ones.
  std::vector<LinkRef> TakeAllDataLinks();

 private:
  void OnRelease() override;
  uint32_t AllocLinkID();

  DeviceKey key_;
  LinkRef command_link_;
  DeviceLock device_lock_;
  std::atomic<bool> alarm_subscribed_{false};

  mutable CCritSec link_lock_;
  NvrMsg::AckClientLogin login_reply_;
  std::map<uint32_t, LinkRef> links_;
  uint32_t link_counter_ = 0;
  bool ended_ = false;
};

using DeviceRef = RefPtr<CNvrDev>;

class CNvrDevObjectPool : public TLockedTimeObjectPool<CNvrDev>,
                          public ISingleton<CNvrDevObjectPool> {};

}  // namespace pellix
