// The far end of a connection. It never blocks, so one thread can drive both ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"
#include "support/wire.h"

namespace pellix::test {

constexpr char kLoopback[] = "127.0.0.1";

// Bound to a free port. Until Listen, a TCP socket refuses connects.
platform::Socket Bound(platform::Socket socket, const std::string& ip = kLoopback);
uint16_t PortOf(const platform::Socket& socket);

class Peer {
 public:
  // A connected TCP socket.
  explicit Peer(platform::Socket socket);
  // A UDP socket of its own, which sends to that loopback port.
  Peer(const std::string& ip, uint16_t remote_port);

  uint16_t port() const { return PortOf(socket_); }
  void SetRemotePort(uint16_t port) { remote_.port = port; }

  void Send(const Packet& packet) { SendBytes(Encode(packet)); }
  // One datagram on UDP. What TCP does not take at once goes out with later calls of Pump.
  void SendBytes(std::string_view bytes);
  void Close() { socket_ = {}; }

  // Writes and reads what it can. Throws when the library has sent anything but whole packets.
  void Pump();

  bool reading = true;
  bool closed = false;                 // The library has ended the stream.
  std::vector<Packet> received;        // With segments already joined.
  std::vector<std::string> datagrams;  // As they came.

 private:
  void Write();
  bool Read();

  platform::Socket socket_;
  const bool udp_;
  platform::Endpoint remote_;
  std::string unsent_;
  size_t written_ = 0;
  Decoder decoder_;
};

}  // namespace pellix::test
