// The port servers, through which a recorder can reach the library, and the last word on every
// closed connection. No export starts a port server.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "framework/base/crit_sec.h"
#include "framework/base/singleton.h"
#include "framework/module/base_module.h"
#include "framework/module/connection_interface.h"

namespace pellix {

// There is one server of each kind, and the kind is its index.
enum PortServerKind : int { kTcpListen, kUdpListen, kTcpConnect, kUdpConnect, kPortServerKinds };

struct PortServerConfig {
  int kind = kTcpListen;
  bool enabled = false;
  // Where to listen, or where to connect to.
  uint16_t port = 0;
  std::string ip = "0.0.0.0";

  // The module's own.
  int fd = platform::kNoSocket;
  int64_t next_start = 0;  // Tick time.
};

struct PortServerRequest {
  enum Action { kStart, kClose, kRestart, kEnable, kDisable };

  Action action;
  int index;
  uint16_t new_port = 0;  // For kRestart; 0 keeps the port.
};

// Any thread may configure the servers. Worker 0 starts and stops them, and owns their sockets.
class CNvrSdkListenModule final : public CBaseModule, public ISingleton<CNvrSdkListenModule> {
 public:
  static constexpr int64_t kQueuePeriodMs = 1000;
  static constexpr int64_t kRestartDelayMs = 10000;
  static constexpr int kRequestsPerRun = 3;

  CNvrSdkListenModule();

  int Init() override;
  void UnInit() override;
  int Execute(IDataManager& worker, int64_t now) override;

  // An index that names no server gives the defaults here, and false in the others.
  PortServerConfig GetPortServerConfig(int index) const;
  bool SetPortServer(const PortServerConfig& config);
  bool RequestStartPortServer(int index) { return Queue({PortServerRequest::kEnable, index}); }
  bool RequestStopPortServer(int index) { return Queue({PortServerRequest::kDisable, index}); }
  bool Queue(PortServerRequest request);

  // Whether a peer's failed request is answered with its code.
  void SetErrorAnswer(bool answer) { error_answer_ = answer; }
  // What an outbound server logs in with.
  void SetReverseLinkPassword(std::string password);

 private:
  // Service: `out` points to a PortServerConfig, which receives a copy.
  int QueryPortServer(intptr_t index, intptr_t unused, intptr_t out);

  void ProcessPortServerRequests(IDataManager& worker, int64_t now);
  std::optional<PortServerRequest> PopRequest();
  void CarryOut(IDataManager& worker, const PortServerRequest& request, int64_t now);
  void StartPortServer(IDataManager& worker, int index, int64_t now);
  ConnectionRef OpenPortServer(IDataManager& worker, const PortServerConfig& server);
  // `disable` also switches it off, so that it is not started again after its restart delay.
  void StopPortServer(IDataManager& worker, int index, bool disable = true);
  template <class Change>
  void Update(int index, Change change);

  int OnConnectionAccept(const Event& event);
  int OnOutboundConnected(const Event& event);
  int OnConnectionClose(const Event& event);
  static int OnAfterConnectionClose(const Event& event);
  int OnCommonErrorEvent(const Event& event);
  static int OnPacketRecvDiscardEvent(const Event& event);
  static int OnPacketDroped(const Event& event);

  int64_t next_queue_run_ = 0;  // Worker 0 only.
  std::atomic<bool> error_answer_{true};

  mutable CCritSec lock_;
  std::array<PortServerConfig, kPortServerKinds> servers_;
  std::deque<PortServerRequest> requests_;
  std::string reverse_link_password_ = "12345";
};

}  // namespace pellix
