// TCP command links, data links and listeners.
#pragma once

#include "framework/base/singleton.h"
#include "framework/net/socket_handler.h"

namespace pellix {

class CTcpSocketHandler final : public SocketHandlerBase, public ISingleton<CTcpSocketHandler> {
 public:
  SocketKind GetSocketKind() const override { return SocketKind::kTcp; }
  size_t MaxPacketSize() const override { return 0xFFFFE0; }

  RefPtr<CConnection> DoConnect(uint16_t port, const std::string& ip, int timeout_ms, int* status,
                                IDataManager* owner) override;
  RefPtr<CConnection> DoListen(uint16_t port, const std::string& ip, IDataManager* owner,
                               int* status) override;
  int DoInitFd(platform::Socket& socket, uint16_t port, bool reuse) override;
  int Send(platform::Socket& socket, platform::Endpoint peer, std::string_view bytes) override;
  void LogSendFailure(const CConnection& connection) const override;
  void OnConnected(CConnection& connection) override;

 private:
  platform::Socket DoCreateFd() override { return platform::Socket::OpenTcp(); }
  bool ReadOnce(CConnection& connection, Input input) override;
  int OnClosing(CConnection& connection, platform::Socket& socket, CloseReason reason) override;

  SocketResult Connect(platform::Socket& socket, uint16_t port, const std::string& ip,
                       int timeout_ms);
  static SocketResult WaitForConnect(const platform::Socket& socket, int timeout_ms);
};

}  // namespace pellix
