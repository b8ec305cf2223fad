// Routes packets, events and service calls to the modules that registered for them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

// The tables take no lock: they change only while no worker runs. No exception of a handler
// leaves the dispatcher.
class CPacketDispatch : public ISingleton<CPacketDispatch> {
 public:
  enum EventResult { kHandled = 0, kNoModule = 1, kNotHandled = 2 };

  // The first module to register a message or a service keeps it. The one that registers
  // MSG_DEFAULT_ACK gets every message that has no module of its own.
  void RegisterMsg(int msg_id, IBaseModule& module) { messages_.emplace(msg_id, &module); }
  void RegisterService(int service_id, IBaseModule& module) {
    services_.emplace(service_id, &module);
  }
  // Every module of an event is called, in the order of registration.
  void RegisterEvent(int event_id, IBaseModule& module) { events_[event_id].push_back(&module); }
  void Clear();

  // On the connection's worker.
  int OnDispatch(IConnection& connection, const CMsgPackage& package);
  // On the thread that raises the event.
  EventResult OnEvent(int event_id, const Event& event);
  int GetService(int service_id, intptr_t a, intptr_t b, intptr_t c);

 private:
  std::map<int, IBaseModule*> messages_;
  std::map<int, IBaseModule*> services_;
  std::map<int, std::vector<IBaseModule*>> events_;
};

inline void RaiseEvent(EventId event_id, const Event& event) {
  CPacketDispatch::Instance().OnEvent(event_id, event);
}

}  // namespace pellix
