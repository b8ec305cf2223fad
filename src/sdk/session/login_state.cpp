#include "sdk/session/login_state.h"

#include <cstring>

#include "sdk/session/sdk_global_data_module.h"

namespace pellix {

bool LoginState::StoreSmallFile(std::string_view bytes) {
  const CAutoCritSec guard(small_file_lock_);
  if (small_file_taken_) return false;
  small_file_ = {};
  if (bytes.empty() || bytes.size() > kMaxSmallFileSize) return false;
  small_file_.data.reset(std::malloc(bytes.size()));
  if (!small_file_.data) return false;
  std::memcpy(small_file_.data.get(), bytes.data(), bytes.size());
  small_file_.size = bytes.size();
  return true;
}

SmallFile LoginState::TakeSmallFile() {
  const CAutoCritSec guard(small_file_lock_);
  small_file_taken_ = true;
  return std::exchange(small_file_, {});
}

void LoginState::ClearSmallFile() {
  const CAutoCritSec guard(small_file_lock_);
  small_file_ = {};
  small_file_taken_ = false;
}

std::shared_ptr<LoginState> LoginStateRegistry::GetOrCreate(uint32_t id) {
  const CAutoCritSec guard(lock_);
  const auto entry = entries_.find(id);
  if (entry != entries_.end()) return entry->second;
  return entries_.emplace(id, std::make_shared<LoginState>()).first->second;
}

std::shared_ptr<LoginState> LoginStateRegistry::Find(uint32_t id) {
  const CAutoCritSec guard(lock_);
  const auto entry = entries_.find(id);
  return entry == entries_.end() ? nullptr : entry->second;
}

bool LoginStateRegistry::Remove(uint32_t id) {
  const CAutoCritSec guard(lock_);
  return entries_.erase(id) != 0;
}

void LoginStateRegistry::Clear() {
  const CAutoCritSec guard(lock_);
  entries_.clear();
}

std::shared_ptr<LoginState> StateOf(uint32_t id) {
  LoginStateRegistry& registry = LoginStateRegistry::Instance();
  if (auto state = registry.Find(id)) return state;
  // Created before the look, so that a link closing meanwhile either removes it or is seen closed.
  auto state = registry.GetOrCreate(id);
  if (!CSdkGlobalDataModule::Instance().GetOpenConnection(id)) registry.Remove(id);
  return state;
}

}  // namespace pellix
