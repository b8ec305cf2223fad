// Plain blocking sockets on the loopback address: the peer's, and the yardstick's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace pellix::bench {

class BareSocket {
 public:
  // These three throw on failure.
  static BareSocket Listen();
  static BareSocket Connect(uint16_t port);
  BareSocket Accept() const;

  BareSocket(BareSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~BareSocket();

  uint16_t port() const;
  bool Send(std::string_view bytes) const;
  // One read; 0 at the end.
  size_t Receive(char* buffer, size_t size) const;

 private:
  explicit BareSocket(int fd);

  int fd_;
};

}  // namespace pellix::bench
