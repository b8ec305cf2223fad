/*
 * Supplies the Linux primitives under the portable socket code, with errno as the store for
 * errors. No set-up is needed for the process, so the start and clean-up calls are empty.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/native.h"

namespace pellix::platform {

void StartSockets() {}

void CleanUpSockets() {}

int LastSocketError() { return errno; }

void SetLastSocketError(int error) { errno = error; }

namespace native {

// Setting the flag in the same call leaves no gap in which another thread's fork and exec could
// pass the descriptor on.
int OpenSocket(int type) { return socket(AF_INET, type | SOCK_CLOEXEC, 0); }

int AcceptSocket(int listener, sockaddr_in* peer) {
  socklen_t size = sizeof *peer;
  return accept4(listener, reinterpret_cast<sockaddr*>(peer), &size, SOCK_CLOEXEC);
}

void CloseSocket(int fd) { close(fd); }

bool SetNonBlocking(int fd) {
  int enabled = 1;
  return ioctl(fd, FIONBIO, &enabled) == 0;
}

size_t UnreadBytes(int fd) {
  int bytes = 0;
  return ioctl(fd, FIONREAD, &bytes) == 0 ? static_cast<size_t>(bytes) : 0;
}

bool ReuseStealsPorts(int /*fd*/) { return false; }

// Linux passes the network errors of the new connection on as errors of accept.
bool IsAcceptAborted(int error) {
  return error == ECONNABORTED || error == EPROTO || error == ENETDOWN || error == ENETUNREACH ||
         error == EHOSTDOWN || error == EHOSTUNREACH || error == ENONET;
}

// ECONNREFUSED answers an earlier datagram; EMSGSIZE means this one was too large to send.
bool IsDatagramLost(int error) { return error == ECONNREFUSED || error == EMSGSIZE; }

}  // namespace native
}  // namespace pellix::platform
