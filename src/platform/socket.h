// IPv4 sockets, the same on every system: no call raises a signal, returns because of one, or
// leaves a descriptor for a child process to inherit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace pellix::platform {

// Socket numbers are ints on both systems (Windows handles fit 32 bits); 0 is a valid one.
constexpr int kNoSocket = -1;

struct Endpoint {
  uint32_t address = 0;  // Host order.
  uint16_t port = 0;
};

// Reads dotted text by the rules of inet_addr; never resolves a name. Host order.
std::optional<uint32_t> ParseIpv4(const std::string& text);

// Bracket all use of sockets in the process. Calls nest.
void StartSockets();
void CleanUpSockets();

// The system's code for the calling thread's last failed socket call, for log lines.
int LastSocketError();
void SetLastSocketError(int error);

enum class IoStatus {
  kOk,  // `bytes` were moved. 0 bytes received: the end of a stream, or an empty datagram.
  kWouldBlock,
  kDatagramLost,  // One datagram was oversized or bounced by ICMP; the socket is still good.
  kFailed,
};

struct IoResult {
  IoStatus status = IoStatus::kFailed;
  size_t bytes = 0;
};

enum class ConnectStatus { kConnected, kInProgress, kFailed };
enum class SocketBuffer { kSend, kReceive };

// Owns one socket. Operations that return bool leave the cause of a failure in LastSocketError.
class Socket {
 public:
  static Socket OpenTcp();
  static Socket OpenUdp();

  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, kNoSocket)) {}
  Socket& operator=(Socket&& other) noexcept {
    Socket previous(std::exchange(fd_, std::exchange(other.fd_, kNoSocket)));
    return *this;
  }
  ~Socket();

  explicit operator bool() const { return fd_ != kNoSocket; }
  int fd() const { return fd_; }

  bool SetNonBlocking();
  bool SetNoDelay();
  bool SetReuseAddress();
  bool SetBufferSize(SocketBuffer buffer, int bytes);
  std::optional<int> GetBufferSize(SocketBuffer buffer) const;
  bool SetMulticastTtl(int ttl);
  bool SetMulticastLoop(bool enabled);
  bool JoinGroup(uint32_t group);  // On any interface.
  bool LeaveGroup(uint32_t group);

  bool Bind(Endpoint local);
  std::optional<Endpoint> LocalEndpoint() const;
  bool Listen(int backlog);
  // A connection that was reset before it could be taken counts as kWouldBlock.
  IoStatus Accept(Socket* accepted, Endpoint* peer);
  ConnectStatus Connect(Endpoint peer);
  // What has arrived and is not read yet. Of datagrams, some systems count only the first.
  size_t UnreadBytes() const;
  void ShutdownBoth();

  IoResult Send(const void* data, size_t size);
  IoResult SendTo(const void* data, size_t size, Endpoint peer);
  IoResult Receive(void* data, size_t size);
  IoResult ReceiveFrom(void* data, size_t size, Endpoint* sender);  // Datagram sockets only.

 private:
  int fd_ = kNoSocket;
};

}  // namespace pellix::platform
