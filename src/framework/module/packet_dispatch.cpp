#include "framework/module/packet_dispatch.h"

#include "framework/base/file_log.h"
#include "framework/base/stopwatch.h"
#include "framework/module/connection_interface.h"
#include "framework/module/msg_package.h"
#include "protocol/message_ids.h"

namespace pellix {
namespace {

constexpr int kSlowMessageMs = 200;
constexpr int kSlowEventMs = 500;

// These come at a high rate or by themselves: they are neither timed nor logged, and say nothing
// about whether the peer still answers.
bool IsBackgroundTraffic(int msg_id) {
  switch (msg_id) {
    case REQ_HEART_BEAT:
    case ACK_HEART_BEAT:
    case NOTIFY_ALARM_EVENT:
    case DATA_PREVIEW_STREAM:
    case DATA_PLAYBACK_STREAM:
    case DATA_NET_TALK_UP:
    case DATA_NET_TALK_DOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CPacketDispatch::Clear() {
  messages_.clear();
  services_.clear();
  events_.clear();
}

int CPacketDispatch::OnDispatch(IConnection& connection, const CMsgPackage& package) {
  const int msg_id = package.GetMsgId();
  auto entry = messages_.find(msg_id);
  if (entry == messages_.end()) entry = messages_.find(MSG_DEFAULT_ACK);
  if (entry == messages_.end()) {
    LOG_ERROR("unknown module to msg id:%d", msg_id);
    return -1;
  }

  const bool background = IsBackgroundTraffic(msg_id);
  if (!background && connection.GetAliveDeadline() != 0) {
    connection.SetAliveTimeout(kAliveTimeoutMs);
  }
  const Stopwatch stopwatch(!background && (IsLogged(kLogInfo) || IsLogged(kLogTrace)));
  int result = -1;
  try {
    result = entry->second->OnMessageRecv(entry->first, connection, package);
  } catch (...) {
    LOG_ERROR("exec msg %d excepted", msg_id);
  }
  if (background) return result;

  const int cost = stopwatch.ElapsedMs();
  if (result == 0 && cost < kSlowMessageMs) {
    LOG_TRACE("OnMessageRecv fd: %d, seq=%d, msgID=%d, cost=%d ms", connection.GetFd(),
              connection.GetSeq(), msg_id, cost);
  } else {
    LOG_INFO("%5d OnMessageRecv ret %d, cost %d ms", msg_id, result, cost);
  }
  return result;
}

CPacketDispatch::EventResult CPacketDispatch::OnEvent(int event_id, const Event& event) {
  const auto entry = events_.find(event_id);
  if (entry == events_.end()) return kNoModule;

  const auto value = static_cast<uint32_t>(event.value);
  EventResult overall = kNotHandled;
  for (IBaseModule* module : entry->second) {
    const Stopwatch stopwatch(IsLogged(kLogError));
    try {
      const int result = module->OnEvent(event_id, event);
      if (result == 0) overall = kHandled;
      if (const int cost = stopwatch.ElapsedMs(); result != 0 || cost > kSlowEventMs) {
        LOG_ERROR("event id : %4d event run ret %d, cost %d ms, fd=%d, nData=%d %d", event_id,
                  result, cost, event.fd, value >> 16, value & 0xFFFF);
      }
    } catch (...) {
      LOG_FATAL("error: exec event %d excepted fd=%d, nData=%d", event_id, event.fd, value);
    }
  }
  return overall;
}

int CPacketDispatch::GetService(int service_id, intptr_t a, intptr_t b, intptr_t c) {
  const auto entry = services_.find(service_id);
  if (entry == services_.end()) {
    LOG_ERROR("unknown module to service id:%d", service_id);
    return -1;
  }
  const Stopwatch stopwatch;
  int result = -1;
  try {
    result = entry->second->GetService(service_id, a, b, c);
  } catch (...) {
    LOG_ERROR("exec GetService %d excepted", service_id);
  }
  if (result != 0) {
    LOG_ERROR("%5d GetService run ret %d, cost %d ms", service_id, result, stopwatch.ElapsedMs());
  }
  return result;
}

}  // namespace pellix
