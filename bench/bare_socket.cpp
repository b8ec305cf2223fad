/*
 * Wraps blocking IPv4 TCP sockets on the loopback address so that one object owns each descriptor
 * and closes it. A listener takes whatever port the system gives it, port() reads the number back,
 * and a client connects to it. Setup calls throw on failure, while sending and receiving report
 * trouble through their return values.
 */
#include "bare_socket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace pellix::bench {
namespace {

int Checked(int result, const char* call) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), call);
  return result;
}

sockaddr_in Loopback(uint16_t port) { return {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}}; }

}  // namespace

// If the check throws, no object exists and the destructor never sees the negative descriptor.
BareSocket::BareSocket(int fd) : fd_(Checked(fd, "socket")) {
  const int on = 1;
  // Sends small packets at once instead of holding them back until earlier ones are acknowledged.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

BareSocket::~BareSocket() {
  // A moved-from socket holds -1, so only the new owner closes.
  if (fd_ >= 0) close(fd_);
}

BareSocket BareSocket::Listen() {
  BareSocket listener(socket(AF_INET, SOCK_STREAM, 0));
  // Port 0 lets the system pick a free one.
  const sockaddr_in address = Loopback(0);
  Checked(bind(listener.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), "bind");
  Checked(listen(listener.fd_, SOMAXCONN), "listen");
  return listener;
}

BareSocket BareSocket::Connect(uint16_t port) {
  BareSocket client(socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in address = Loopback(port);
  Checked(connect(client.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address),
          "connect");
  return client;
}

BareSocket BareSocket::Accept() const { return BareSocket(accept(fd_, nullptr, nullptr)); }

uint16_t BareSocket::port() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  Checked(getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size), "getsockname");
  return ntohs(address.sin_port);
}

bool BareSocket::Send(std::string_view bytes) const {
  // A partial send counts as failure. MSG_NOSIGNAL turns a closed connection into an error instead
  // of a SIGPIPE that would end the process.
  return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

size_t BareSocket::Receive(char* buffer, size_t size) const {
  // An error's -1 becomes 0, so a reading loop ends as it does at the end of the stream.
  return static_cast<size_t>(std::max<ssize_t>(recv(fd_, buffer, size, 0), 0));
}

}  // namespace pellix::bench
