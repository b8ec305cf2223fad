// The Windows spelling of what platform/native.h builds on.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

namespace pellix::platform::native {

constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kConnectInProgress = WSAEWOULDBLOCK;
constexpr int kShutdownBoth = SD_BOTH;
constexpr int kSendFlags = 0;
constexpr int kDatagramReceiveFlags = 0;

inline bool WasInterrupted() { return false; }

}  // namespace pellix::platform::native
