/*
 * Wraps the socket calls so that callers see endpoints in host order and transfers end in one of a
 * few outcomes. Each transfer goes through RetryInterrupted and then StreamResult or
 * DatagramResult, which read the thread's last error, so nothing that could change that error may
 * come between. A Socket owns its descriptor, which the open calls or Accept provide and the
 * destructor closes. What differs between systems is left to the native functions.
 */
#include "platform/socket.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/native.h"

namespace pellix::platform {
namespace {

using native::RetryInterrupted;

sockaddr_in ToNative(Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(endpoint.address);
  address.sin_port = htons(endpoint.port);
  return address;
}

Endpoint FromNative(const sockaddr_in& address) {
  return {static_cast<uint32_t>(ntohl(address.sin_addr.s_addr)), ntohs(address.sin_port)};
}

sockaddr* Generic(sockaddr_in* address) { return reinterpret_cast<sockaddr*>(address); }

// Windows counts the bytes of a transfer in an int.
int Length(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

// The size handed to the system is that of Value, so the argument's type matters as much as its
// value. SetMulticastLoop therefore passes int{enabled}: a plain bool would be sent as one byte.
template <class Value>
bool SetOption(int fd, int level, int option, const Value& value) {
  return setsockopt(fd, level, option, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

int BufferOption(SocketBuffer buffer) {
  return buffer == SocketBuffer::kSend ? SO_SNDBUF : SO_RCVBUF;
}

// INADDR_ANY lets the system choose the interface. Joining and leaving share this request because
// a membership is dropped by naming the same group and interface.
bool ChangeMembership(int fd, int option, uint32_t group) {
  ip_mreq request{};
  request.imr_multiaddr.s_addr = htonl(group);
  request.imr_interface.s_addr = htonl(INADDR_ANY);
  return SetOption(fd, IPPROTO_IP, option, request);
}

IoResult StreamResult(ptrdiff_t bytes) {
  if (bytes >= 0) return {IoStatus::kOk, static_cast<size_t>(bytes)};
  return {LastSocketError() == native::kWouldBlock ? IoStatus::kWouldBlock : IoStatus::kFailed};
}

// Lost datagrams must be picked out first, since StreamResult would report them as kFailed and the
// caller would give up a working socket.
IoResult DatagramResult(ptrdiff_t bytes) {
  if (bytes < 0 && native::IsDatagramLost(LastSocketError())) return {IoStatus::kDatagramLost};
  return StreamResult(bytes);
}

}  // namespace

std::optional<int> native::GetOption(int fd, int option) {
  int value = 0;
  socklen_t size = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &size) != 0) return {};
  return value;
}

// An empty text is refused by the digit test as well, because text[0] is then the terminator.
std::optional<uint32_t> ParseIpv4(const std::string& text) {
  // Windows would read a blank text as 0.0.0.0.
  if (!std::isdigit(static_cast<unsigned char>(text[0]))) return {};
  if (text.find('\0') != std::string::npos) return {};
  const uint32_t address = inet_addr(text.c_str());
  if (address == INADDR_NONE) return {};
  return ntohl(address);
}

Socket Socket::OpenTcp() { return Socket(native::OpenSocket(SOCK_STREAM)); }

Socket Socket::OpenUdp() { return Socket(native::OpenSocket(SOCK_DGRAM)); }

Socket::~Socket() {
  if (fd_ == kNoSocket) return;
  // The socket is often closed because of an error that has yet to be reported.
  const int error = LastSocketError();
  native::CloseSocket(fd_);
  SetLastSocketError(error);
}

bool Socket::SetNonBlocking() { return native::SetNonBlocking(fd_); }

bool Socket::SetNoDelay() { return SetOption(fd_, IPPROTO_TCP, TCP_NODELAY, 1); }

bool Socket::SetReuseAddress() {
  // Where the option would let another socket take over a port in use, it is left unset and the
  // call still counts as a success.
  return native::ReuseStealsPorts(fd_) || SetOption(fd_, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool Socket::SetBufferSize(SocketBuffer buffer, int bytes) {
  return SetOption(fd_, SOL_SOCKET, BufferOption(buffer), bytes);
}

// May differ from what SetBufferSize was given: Linux doubles the request, so 65536 reads back as
// 131072 if the system's limit allows it.
std::optional<int> Socket::GetBufferSize(SocketBuffer buffer) const {
  return native::GetOption(fd_, BufferOption(buffer));
}

bool Socket::SetMulticastTtl(int ttl) { return SetOption(fd_, IPPROTO_IP, IP_MULTICAST_TTL, ttl); }

bool Socket::SetMulticastLoop(bool enabled) {
  return SetOption(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, int{enabled});
}

bool Socket::JoinGroup(uint32_t group) { return ChangeMembership(fd_, IP_ADD_MEMBERSHIP, group); }

bool Socket::LeaveGroup(uint32_t group) { return ChangeMembership(fd_, IP_DROP_MEMBERSHIP, group); }

// With port 0 the system picks a free port, which LocalEndpoint then tells.
bool Socket::Bind(Endpoint local) {
  sockaddr_in address = ToNative(local);
  return bind(fd_, Generic(&address), sizeof address) == 0;
}

std::optional<Endpoint> Socket::LocalEndpoint() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(fd_, Generic(&address), &size) != 0) return {};
  return FromNative(address);
}

bool Socket::Listen(int backlog) { return listen(fd_, backlog) == 0; }

// On failure neither output is touched. On success, a socket that `accepted` already held is
// closed by the move assignment. `peer` may be null.
IoStatus Socket::Accept(Socket* accepted, Endpoint* peer) {
  sockaddr_in address{};
  const int fd = RetryInterrupted([&] { return native::AcceptSocket(fd_, &address); });
  if (fd == kNoSocket) {
    const int error = LastSocketError();
    const bool harmless = error == native::kWouldBlock || native::IsAcceptAborted(error);
    return harmless ? IoStatus::kWouldBlock : IoStatus::kFailed;
  }
  *accepted = Socket(fd);
  if (peer) *peer = FromNative(address);
  return IoStatus::kOk;
}

// On a UDP socket this only fixes the peer. A non-blocking TCP socket usually gives kInProgress,
// and the outcome has to be awaited by polling.
ConnectStatus Socket::Connect(Endpoint peer) {
  sockaddr_in address = ToNative(peer);
  if (RetryInterrupted([&] { return connect(fd_, Generic(&address), sizeof address); }) == 0) {
    return ConnectStatus::kConnected;
  }
  return LastSocketError() == native::kConnectInProgress ? ConnectStatus::kInProgress
                                                         : ConnectStatus::kFailed;
}

size_t Socket::UnreadBytes() const { return native::UnreadBytes(fd_); }

// The descriptor stays open, so its number can't be given to a new socket while another thread
// still uses this one.
void Socket::ShutdownBoth() { shutdown(fd_, native::kShutdownBoth); }

// May take fewer bytes than `size`, so the caller has to go on from `bytes`.
IoResult Socket::Send(const void* data, size_t size) {
  return StreamResult(RetryInterrupted(
      [&] { return send(fd_, static_cast<const char*>(data), Length(size), native::kSendFlags); }));
}

IoResult Socket::SendTo(const void* data, size_t size, Endpoint peer) {
  sockaddr_in address = ToNative(peer);
  return DatagramResult(RetryInterrupted([&] {
    return sendto(fd_, static_cast<const char*>(data), Length(size), native::kSendFlags,
                  Generic(&address), sizeof address);
  }));
}

IoResult Socket::Receive(void* data, size_t size) {
  return StreamResult(
      RetryInterrupted([&] { return recv(fd_, static_cast<char*>(data), Length(size), 0); }));
}

IoResult Socket::ReceiveFrom(void* data, size_t size, Endpoint* sender) {
  sockaddr_in address{};
  socklen_t address_size = sizeof address;
  const IoResult result = DatagramResult(RetryInterrupted([&] {
    return recvfrom(fd_, static_cast<char*>(data), Length(size), native::kDatagramReceiveFlags,
                    Generic(&address), &address_size);
  }));
  // Where the receive flags make the system return a datagram's full length, a count above `size`
  // means that its tail was cut off: 1500 bytes read into a buffer of 1200 are reported as lost,
  // not as a kOk with more bytes than the buffer holds.
  if (result.bytes > size) return {IoStatus::kDatagramLost};
  if (result.status == IoStatus::kOk && sender) *sender = FromNative(address);
  return result;
}

}  // namespace pellix::platform
