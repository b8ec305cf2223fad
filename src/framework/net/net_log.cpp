#include "framework/net/net_log.h"

#include <algorithm>
#include <utility>

#include "NvrMsg.pb.h"
#include "protocol/message_ids.h"

namespace pellix {

bool CNetLog::IsEnabled() {
  const CAutoCritSec guard(lock_);
  return std::any_of(sinks_.begin(), sinks_.end(), [](const auto& sink) { return sink.get(); });
}

void CNetLog::Log(uint32_t time, uint32_t module, uint32_t level, std::string_view text) {
  NvrMsg::NvrDebugLog line;
  line.set_log_time(time);
  line.set_log_mod(module);
  line.set_log_level(level);
  line.set_log_content(text.data(), text.size());

  std::unique_lock guard(lock_);
  const auto sinks = sinks_;
  guard.unlock();
  for (const ConnectionRef& sink : sinks) {
    if (sink) sink->SendMsg(NOTIFY_DEBUG_LOG, &line, /*seq=*/1);
  }
}

bool CNetLog::AddSink(IConnection& connection) {
  const CAutoCritSec guard(lock_);
  const auto slot = std::find_if(sinks_.begin(), sinks_.end(), [](auto& sink) { return !sink; });
  if (slot == sinks_.end()) return false;
  *slot = RefPtr(&connection);
  return true;
}

bool CNetLog::RemoveSink(int fd) {
  ConnectionRef removed;
  const CAutoCritSec guard(lock_);
  const auto slot = std::find_if(sinks_.begin(), sinks_.end(),
                                 [fd](const auto& sink) { return sink && sink->GetId() == fd; });
  if (slot == sinks_.end()) return false;
  std::swap(*slot, removed);
  return true;
}

}  // namespace pellix
