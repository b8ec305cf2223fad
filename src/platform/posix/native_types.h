// The POSIX spelling of what platform/native.h builds on.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

namespace pellix::platform::native {

constexpr int kWouldBlock = EAGAIN;
constexpr int kConnectInProgress = EINPROGRESS;
constexpr int kShutdownBoth = SHUT_RDWR;
constexpr int kSendFlags = MSG_NOSIGNAL;
// Makes an oversized datagram report its real length.
constexpr int kDatagramReceiveFlags = MSG_TRUNC;

inline bool WasInterrupted() { return errno == EINTR; }

}  // namespace pellix::platform::native
