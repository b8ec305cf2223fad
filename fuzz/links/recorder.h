// The far ends of the library's links. It never blocks, and sends only what it is told to.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/socket.h"
#include "support/wire.h"

namespace pellix::fuzz {

class Recorder {
 public:
  // For TCP and for UDP. The ports are fixed, since the network namespace is the process's own.
  static constexpr uint16_t kPort = 7000;
  static constexpr uint16_t kUpgradePort = 7010;

  struct Link {
    void Send(std::string_view bytes);
    void HangUp() { stream = {}; }

    platform::Socket stream;
    platform::Socket* datagrams = nullptr;  // In place of the stream, together with `peer`.
    platform::Endpoint peer;
    test::Decoder decoder;
    test::Packet request;   // The latest.
    uint32_t data_seq = 0;  // Of the latest packet that was sent in order.
  };

  Recorder();

  // Takes new links and reads what has come, which must be sound packets. False when nothing had.
  bool Receive();
  void Reset();

  // In the order in which they were opened.
  std::deque<Link>& links() { return links_; }
  // The link of the latest request; null before the first.
  Link* asker() const { return asker_; }

 private:
  bool Accept();
  bool ReceiveStream(Link& link);
  bool ReceiveDatagram(platform::Socket& socket);
  void Decode(Link& link, size_t size);

  platform::Socket listener_;
  platform::Socket data_socket_;
  platform::Socket upgrade_socket_;
  std::deque<Link> links_;
  Link* asker_ = nullptr;
  char buffer_[UINT16_MAX];
};

}  // namespace pellix::fuzz
