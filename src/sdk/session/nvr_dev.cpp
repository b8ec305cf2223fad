#include "sdk/session/nvr_dev.h"

#include <algorithm>
#include <utility>

#include "framework/base/file_log.h"

namespace pellix {
namespace {

constexpr uint32_t kLastLinkCounter = 0xFFFA;

}  // namespace

void CNvrDev::Init(uint32_t login_id, DeviceKey key) {
  SetId(login_id);
  key_ = std::move(key);
  command_link_ = CLinkDataObjectPool::Instance().Get(login_id, key_.credentials);
}

// The next login must inherit nothing.
void CNvrDev::OnRelease() {
  key_ = {};
  command_link_ = nullptr;
  alarm_subscribed_ = false;
  login_reply_ = {};
  links_.clear();
  link_counter_ = 0;
  ended_ = false;
  CNvrDevObjectPool::Instance().FreeObject(std::unique_ptr<CNvrDev>(this));
}

void CNvrDev::SetLoginReply(const NvrMsg::AckClientLogin& reply) {
  const CAutoCritSec guard(link_lock_);
  login_reply_ = reply;
}

bool CNvrDev::HasRight(Right right) const {
  const CAutoCritSec guard(link_lock_);
  const auto& rights = login_reply_.right().right_list();
  return right.entry < rights.size() && right.position < rights[right.entry].size() &&
         rights[right.entry][right.position] == '1';
}

void CNvrDev::FillLoginInfo(NvrMsg::LoginInfo& user) const {
  user.set_user_name(key_.credentials.user_name);
  user.set_password(key_.credentials.password);
  const CAutoCritSec guard(link_lock_);
  if (!login_reply_.login_key().empty()) user.set_login_key(login_reply_.login_key());
}

// The caller has made sure that an id is free.
uint32_t CNvrDev::AllocLinkID() {
  while (true) {
    link_counter_ = link_counter_ % kLastLinkCounter + 1;
    const uint32_t id = link_counter_ << kLoginIdBits | GetId();
    if (id != kSearchLinkId && links_.count(id) == 0) return id;
  }
}

LinkRef CNvrDev::NewDataLink(uint32_t wait_ms, int* error) {
  const CAutoCritSec guard(link_lock_);
  if (ended_ || links_.size() >= kLastLinkCounter - 1) {
    if (error) *error = ended_ ? ERR_NO_CONNECTION : ERR_NEW_FAILED;
    return nullptr;
  }
  LinkRef link = CLinkDataObjectPool::Instance().Get(AllocLinkID(), key_.credentials);
  link->SetDeadline(std::max<int64_t>(kLinkDeadlineMs, wait_ms));
  links_.emplace(link->GetId(), link);
  return link;
}

LinkRef CNvrDev::FindLink(uint32_t id) const {
  if (id == GetId()) return command_link_;
  const CAutoCritSec guard(link_lock_);
  const auto entry = links_.find(id);
  return entry == links_.end() ? nullptr : entry->second;
}

void CNvrDev::RemoveDataLink(CDataLinkData& link) {
  link.MarkClosed();
  link.slot().SetResult(ERR_WAIT_TIMEOUT);
  const CAutoCritSec guard(link_lock_);
  const auto entry = links_.find(link.GetId());
  if (entry != links_.end() && entry->second.get() == &link) links_.erase(entry);
}

void CNvrDev::EndDataLinks() {
  const CAutoCritSec guard(link_lock_);
  ended_ = true;
  for (const auto& [id, link] : links_) {
    link->End();
    if (!link->IsStarted()) link->slot().SetResult(ERR_LINK_CLOSED);
  }
}

std::vector<LinkRef> CNvrDev::TakeAllDataLinks() {
  std::vector<LinkRef> links;
  const CAutoCritSec guard(link_lock_);
  ended_ = true;
  for (const auto& [id, link] : links_) {
    LOG_INFO("----delete link data3 =%p, id=%d", Address(link.get()), id);
    // Under the lock, so that an EndDataLinks that finds no link can rely on that.
    link->End();
    links.push_back(link);
  }
  links_.clear();
  return links;
}

}  // namespace pellix
