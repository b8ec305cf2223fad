#include "support/test_socket.h"

#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace pellix::test {
namespace {

constexpr size_t kLargestDatagram = 65536;
constexpr int kUdpBufferSize = 4 * 1024 * 1024;
// Windows does not wake a waiting thread when its socket is shut down, so waits are cut in slices.
constexpr int kWaitSliceMs = 100;

#ifdef _WIN32
constexpr int kSendFlags = 0;
constexpr int kShutdownBoth = SD_BOTH;

intptr_t Open(int type) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  return socket(AF_INET, type, 0);
}
intptr_t AcceptFrom(intptr_t listener) { return accept(listener, nullptr, nullptr); }
void Close(intptr_t handle) { closesocket(handle); }
void Prepare(intptr_t handle) {
  u_long on = 1;
  ioctlsocket(handle, FIONBIO, &on);
  SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
}
bool Poll(intptr_t handle, short event) {
  WSAPOLLFD entry{static_cast<SOCKET>(handle), event, 0};
  return WSAPoll(&entry, 1, kWaitSliceMs) > 0;
}
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
#else
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutdownBoth = SHUT_RDWR;

intptr_t Open(int type) { return socket(AF_INET, type | SOCK_CLOEXEC, 0); }
intptr_t AcceptFrom(intptr_t listener) { return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
void Close(intptr_t handle) { close(handle); }
void Prepare(intptr_t handle) {
  int on = 1;
  ioctl(handle, FIONBIO, &on);
}
bool Poll(intptr_t handle, short event) {
  pollfd entry{static_cast<int>(handle), event, 0};
  return poll(&entry, 1, kWaitSliceMs) > 0;
}
bool WouldBlock() { return errno == EAGAIN || errno == EINTR; }
#endif

void SetOption(intptr_t handle, int level, int name, int value) {
  setsockopt(handle, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

struct Address : sockaddr_in {
  explicit Address(const Endpoint& endpoint = {}) : sockaddr_in{} {
    sin_family = AF_INET;
    sin_addr.s_addr = htonl(endpoint.ip);
    sin_port = htons(endpoint.port);
  }
  Endpoint endpoint() const {
    return {static_cast<uint32_t>(ntohl(sin_addr.s_addr)), ntohs(sin_port)};
  }
  sockaddr* get() { return reinterpret_cast<sockaddr*>(this); }

  socklen_t size = sizeof(sockaddr_in);
};

}  // namespace

TestSocket::TestSocket(Kind kind, intptr_t handle) : kind_(kind), handle_(handle) {
  Prepare(handle_);
  if (kind == Kind::kTcp) {
    SetOption(handle_, IPPROTO_TCP, TCP_NODELAY, 1);
  } else {
    SetOption(handle_, SOL_SOCKET, SO_RCVBUF, kUdpBufferSize);
  }
}

TestSocket::TestSocket(Kind kind, const std::string& ip, uint16_t port)
    : TestSocket(kind, Open(kind == Kind::kTcp ? SOCK_STREAM : SOCK_DGRAM)) {
  Address address({0, port});
  if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
      bind(handle_, address.get(), address.size) != 0) {
    throw std::runtime_error("cannot bind " + ip + ":" + std::to_string(port));
  }
}

TestSocket::~TestSocket() { Close(handle_); }

uint16_t TestSocket::port() const {
  Address address;
  getsockname(handle_, address.get(), &address.size);
  return address.endpoint().port;
}

void TestSocket::Listen() {
  if (listen(handle_, SOMAXCONN) != 0) throw std::runtime_error("cannot listen");
}

std::unique_ptr<TestSocket> TestSocket::Accept() {
  while (Await(POLLIN)) {
    const intptr_t handle = AcceptFrom(handle_);
    if (handle >= 0) return std::unique_ptr<TestSocket>(new TestSocket(Kind::kTcp, handle));
  }
  return nullptr;
}

std::optional<std::string_view> TestSocket::Receive(Endpoint& sender) {
  buffer_.resize(kLargestDatagram);
  while (Await(POLLIN)) {
    Address address;
    const auto size =
        recvfrom(handle_, buffer_.data(), buffer_.size(), 0, address.get(), &address.size);
    if (size > 0) {
      sender = address.endpoint();
      return std::string_view(buffer_.data(), size);
    }
    if (kind_ == Kind::kTcp && (size == 0 || !WouldBlock())) break;
  }
  return std::nullopt;
}

bool TestSocket::Send(std::string_view bytes, const Endpoint& peer) {
  Address address(peer);
  const bool udp = kind_ == Kind::kUdp;
  while (!shut_down_) {
    const auto sent = sendto(handle_, bytes.data(), bytes.size(), kSendFlags,
                             udp ? address.get() : nullptr, udp ? address.size : 0);
    if (sent < 0) {
      if (!WouldBlock() || !Await(POLLOUT)) break;
      continue;
    }
    bytes.remove_prefix(sent);
    if (bytes.empty()) return true;
  }
  return false;
}

void TestSocket::Shutdown() {
  shut_down_ = true;
  shutdown(handle_, kShutdownBoth);
}

bool TestSocket::Await(short event) {
  while (!shut_down_ && !Poll(handle_, event)) {
  }
  return !shut_down_;
}

}  // namespace pellix::test
