// What the code shared by both systems needs from each. Private to this folder.
#pragma once

#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/socket.h"

#ifdef _WIN32
#include "platform/windows/native_types.h"
#else
#include "platform/posix/native_types.h"
#endif

namespace pellix::platform::native {

// Both give a socket that child processes don't inherit, or kNoSocket.
int OpenSocket(int type);
int AcceptSocket(int listener, sockaddr_in* peer);
void CloseSocket(int fd);

// An int option of the level SOL_SOCKET.
std::optional<int> GetOption(int fd, int option);
bool SetNonBlocking(int fd);
size_t UnreadBytes(int fd);
// Whether SO_REUSEADDR would let this socket take a port on which another is listening.
bool ReuseStealsPorts(int fd);

// Whether the error concerns only the connection being accepted, or only one datagram.
bool IsAcceptAborted(int error);
bool IsDatagramLost(int error);

// A binary descriptor of the C runtime, or -1 with errno set. May be of any kind of file.
int OpenFile(const std::string& path, File::Mode mode);
// Leaves errno set on failure.
bool ReplaceName(const std::string& from, const std::string& to);
bool IsLink(const std::string& path);
bool Exists(const std::string& path);

// Repeats a system call that returns a negative value until no signal interrupts it.
template <class Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result < 0 && WasInterrupted()) result = call();
  return result;
}

}  // namespace pellix::platform::native
