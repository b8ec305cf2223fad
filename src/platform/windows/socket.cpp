#include "platform/native.h"

// Needs the Winsock types before it.
#include <mswsock.h>

namespace pellix::platform {
namespace {

// By default an ICMP "port unreachable" fails the next receive.
void IgnoreBouncedDatagrams(SOCKET socket) {
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
           nullptr);
}

}  // namespace

void StartSockets() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

void CleanUpSockets() { WSACleanup(); }

int LastSocketError() { return WSAGetLastError(); }

void SetLastSocketError(int error) { WSASetLastError(error); }

namespace native {

int OpenSocket(int type) {
  const SOCKET socket =
      WSASocketW(AF_INET, type, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return kNoSocket;
  if (type == SOCK_DGRAM) IgnoreBouncedDatagrams(socket);
  return static_cast<int>(socket);
}

int AcceptSocket(int listener, sockaddr_in* peer) {
  int size = sizeof *peer;
  const SOCKET socket = accept(listener, reinterpret_cast<sockaddr*>(peer), &size);
  if (socket == INVALID_SOCKET) return kNoSocket;
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return static_cast<int>(socket);
}

void CloseSocket(int fd) { closesocket(fd); }

bool SetNonBlocking(int fd) {
  u_long enabled = 1;
  return ioctlsocket(fd, FIONBIO, &enabled) == 0;
}

size_t UnreadBytes(int fd) {
  u_long bytes = 0;
  return ioctlsocket(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

// A TCP listener loses nothing without the option: Windows lets it bind over closed connections.
bool ReuseStealsPorts(int fd) { return GetOption(fd, SO_TYPE) == SOCK_STREAM; }

bool IsAcceptAborted(int error) { return error == WSAECONNRESET || error == WSAECONNABORTED; }

bool IsDatagramLost(int error) {
  return error == WSAECONNRESET || error == WSAENETRESET || error == WSAEMSGSIZE;
}

}  // namespace native
}  // namespace pellix::platform
