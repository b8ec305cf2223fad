// UDP links, and the multicast socket of the search for recorders.
#pragma once

#include "framework/base/singleton.h"
#include "framework/net/socket_handler.h"

namespace pellix {

// Each datagram stands alone: no bad one can close a socket or spoil the next.
class DatagramSocketHandler : public SocketHandlerBase {
 public:
  size_t MaxPacketSize() const final { return 1440; }

  // Nothing is sent, so it never waits. Only the peer's address is heard, from any port.
  RefPtr<CConnection> DoConnect(uint16_t port, const std::string& ip, int timeout_ms, int* status,
                                IDataManager* owner) final;
  int Send(platform::Socket& socket, platform::Endpoint peer, std::string_view bytes) final;
  void LogSendFailure(const CConnection& connection) const final;

 protected:
  platform::Socket DoCreateFd() final { return platform::Socket::OpenUdp(); }

  virtual void OnOpened(CConnection& connection) = 0;
  // The datagram is all that the connection's receive buffer holds.
  virtual void OnDatagram(CConnection& connection, platform::Endpoint sender, Input input) = 0;

 private:
  bool ReadOnce(CConnection& connection, Input input) final;
};

class CUdpSocketHandler final : public DatagramSocketHandler, public ISingleton<CUdpSocketHandler> {
 public:
  SocketKind GetSocketKind() const override { return SocketKind::kUdp; }
  // Whoever sent the last datagram is the peer.
  RefPtr<CConnection> DoListen(uint16_t port, const std::string& ip, IDataManager* owner,
                               int* status) override;
  int DoInitFd(platform::Socket& socket, uint16_t port, bool reuse) override;

 private:
  void OnOpened(CConnection& connection) override { connection.FixPeer(); }
  void OnDatagram(CConnection& connection, platform::Endpoint sender, Input input) override;
  int OnClosing(CConnection& connection, platform::Socket& socket, CloseReason reason) override;
};

// Connect it to kGroup and kGroupPort. It raises EVENT_BROADCAST_DATA for anybody's datagram.
class CUdpBroadcastHandler final : public DatagramSocketHandler,
                                   public ISingleton<CUdpBroadcastHandler> {
 public:
  static constexpr char kGroup[] = "224.0.0.53";
  static constexpr uint16_t kGroupPort = 8053;
  static constexpr uint16_t kLocalPort = 8054;

  SocketKind GetSocketKind() const override { return SocketKind::kMulticast; }
  RefPtr<CConnection> DoListen(uint16_t, const std::string&, IDataManager*, int* status) override {
    *status = SOCK_ERR_CREATE;
    return nullptr;
  }
  int DoInitFd(platform::Socket& socket, uint16_t port, bool reuse) override;

 private:
  void OnOpened(CConnection& connection) override { connection.SetDeliveryMode(kDeliverDatagrams); }
  void OnDatagram(CConnection& connection, platform::Endpoint sender, Input input) override;
  int OnClosing(CConnection& connection, platform::Socket& socket, CloseReason reason) override;
};

}  // namespace pellix
