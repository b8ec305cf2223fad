#include "framework/module/base_module.h"

#include <cstdio>
#include <utility>

#include "framework/module/packet_dispatch.h"

namespace pellix {
namespace {

template <class Handler, class... Args>
int Route(const std::map<int, Handler>& handlers, const char* kind, int id, Args&... args) {
  const auto entry = handlers.find(id);
  if (entry == handlers.end()) {
    std::printf("unknown %s id:%d\r\n", kind, id);
    return -1;
  }
  return entry->second ? entry->second(args...) : -2;
}

}  // namespace

int CBaseModule::OnMessageRecv(int msg_id, IConnection& connection, const CMsgPackage& package) {
  return Route(messages_, "msg", msg_id, connection, package);
}

int CBaseModule::OnEvent(int event_id, const Event& event) {
  return Route(events_, "event", event_id, event);
}

int CBaseModule::OnObjectEvent(int event_id, const Event& event) {
  return Route(object_events_, "event", event_id, event);
}

int CBaseModule::GetService(int service_id, intptr_t a, intptr_t b, intptr_t c) {
  return Route(services_, "service", service_id, a, b, c);
}

void CBaseModule::HandleMsg(int msg_id, MessageHandler handler) {
  messages_[msg_id] = std::move(handler);
  CPacketDispatch::Instance().RegisterMsg(msg_id, *this);
}

void CBaseModule::HandleEvent(int event_id, EventHandler handler) {
  events_[event_id] = std::move(handler);
  CPacketDispatch::Instance().RegisterEvent(event_id, *this);
}

void CBaseModule::HandleService(int service_id, ServiceHandler handler) {
  services_[service_id] = std::move(handler);
  CPacketDispatch::Instance().RegisterService(service_id, *this);
}

void CBaseModule::HandleObjectEvent(int event_id, EventHandler handler) {
  object_events_[event_id] = std::move(handler);
}

}  // namespace pellix
