#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pellix::test {

// An IPv4 address and port, in host byte order.
struct Endpoint {
  uint32_t ip = 0;
  uint16_t port = 0;
};

// A loopback socket whose calls block until Shutdown, which any thread may call.
class TestSocket {
 public:
  enum class Kind { kTcp, kUdp };

  // Port 0 takes a free one. Throws on failure. Until Listen, a TCP socket refuses connects.
  TestSocket(Kind kind, const std::string& ip, uint16_t port = 0);
  ~TestSocket();
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;

  Kind kind() const { return kind_; }
  uint16_t port() const;

  void Listen();
  // Null after Shutdown.
  std::unique_ptr<TestSocket> Accept();
  // The next bytes or datagram, valid until the next call; nothing once either side has closed.
  std::optional<std::string_view> Receive(Endpoint& sender);
  // `peer` is for UDP.
  bool Send(std::string_view bytes, const Endpoint& peer = {});
  void Shutdown();

 private:
  TestSocket(Kind kind, intptr_t handle);
  // False after Shutdown.
  bool Await(short event);

  const Kind kind_;
  const intptr_t handle_;
  std::atomic<bool> shut_down_{false};
  std::string buffer_;
};

}  // namespace pellix::test
