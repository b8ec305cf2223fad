// Modules do all protocol work: each handles the messages, events and services that it registers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "framework/module/events.h"

namespace pellix {

class CMsgPackage;
class IDataManager;

// Init, AfterInit and UnInit run while no worker does. Everything else may run on several workers
// at once, so a module guards whatever it shares between them.
class IBaseModule {
 public:
  virtual ~IBaseModule() = default;

  virtual int Init() { return 0; }
  virtual int AfterInit() { return 0; }
  virtual void UnInit() {}
  // Once a tick on every worker.
  virtual int Execute(IDataManager& /*worker*/, int64_t /*now*/) { return 0; }

  // A result other than 0 is only logged.
  virtual int OnMessageRecv(int msg_id, IConnection& connection, const CMsgPackage& package) = 0;
  virtual int OnEvent(int event_id, const Event& event) = 0;
  virtual int OnObjectEvent(int event_id, const Event& event) = 0;
  virtual int GetService(int service_id, intptr_t a, intptr_t b, intptr_t c) = 0;

  virtual const char* GetName() const = 0;
};

// Routes each id to the handler that the module's Init gave for it; -1 for any other id.
class CBaseModule : public IBaseModule {
 public:
  int OnMessageRecv(int msg_id, IConnection& connection, const CMsgPackage& package) final;
  int OnEvent(int event_id, const Event& event) final;
  int OnObjectEvent(int event_id, const Event& event) final;
  int GetService(int service_id, intptr_t a, intptr_t b, intptr_t c) final;
  const char* GetName() const final { return name_; }

 protected:
  using MessageHandler = std::function<int(IConnection&, const CMsgPackage&)>;
  using EventHandler = std::function<int(const Event&)>;
  using ServiceHandler = std::function<int(intptr_t, intptr_t, intptr_t)>;

  explicit CBaseModule(const char* name) : name_(name) {}

  // These also register the id with the dispatcher.
  void HandleMsg(int msg_id, MessageHandler handler);
  void HandleEvent(int event_id, EventHandler handler);
  void HandleService(int service_id, ServiceHandler handler);
  // Object events arrive only for the sockets named in IDataManager::RegisterObjectEvent.
  void HandleObjectEvent(int event_id, EventHandler handler);

  // Makes a handler of one of the module's own operations.
  template <class Module, class... Args>
  auto Own(int (Module::*operation)(Args...)) {
    return [module = static_cast<Module*>(this), operation](Args... args) {
      return (module->*operation)(args...);
    };
  }

 private:
  const char* const name_;
  std::map<int, MessageHandler> messages_;
  std::map<int, EventHandler> events_;
  std::map<int, EventHandler> object_events_;
  std::map<int, ServiceHandler> services_;
};

}  // namespace pellix
