#include "platform/poller.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "platform/native.h"

namespace pellix::platform {
namespace {

constexpr int kMsPerSecond = 1000;
constexpr long kNsPerMs = 1'000'000;
// Reported as invalid, whereas a negative number would be passed over in silence.
constexpr int kNeverOpenFd = INT_MAX;

// The system call, unlike its wrapper, writes the remaining time back. An interrupted wait thus
// resumes exactly, although no clock was read before it.
int Poll(pollfd* requests, size_t count, int timeout_ms) {
  timespec remaining = {timeout_ms / kMsPerSecond, timeout_ms % kMsPerSecond * kNsPerMs};
  timespec* const limit = timeout_ms < 0 ? nullptr : &remaining;
  return static_cast<int>(native::RetryInterrupted(
      [&] { return syscall(SYS_ppoll, requests, count, limit, nullptr, size_t{0}); }));
}

pollfd Request(const PollEntry& entry) {
  const short events = entry.want_write || entry.connecting ? POLLIN | POLLOUT : POLLIN;
  return {entry.fd < 0 ? kNeverOpenFd : entry.fd, events, 0};
}

// A failed connect shows as writable too. Leaves its cause in errno.
bool ConnectFailed(int fd, short events) {
  const int error = native::GetOption(fd, SO_ERROR).value_or(EBADF);
  if (error != 0) errno = error;
  return error != 0 || (events & POLLHUP) != 0;
}

// True when there is something to report.
bool Report(PollEntry& entry, short events) {
  entry.failed = (events & POLLNVAL) != 0 ||
                 (entry.connecting && events != 0 && ConnectFailed(entry.fd, events));
  entry.readable = !entry.failed && (events & (POLLIN | POLLERR | POLLHUP)) != 0;
  entry.writable = !entry.failed && (events & POLLOUT) != 0;
  return events != 0;
}

}  // namespace

int PollOne(PollEntry& entry, int timeout_ms) {
  pollfd request = Request(entry);
  const int result = Poll(&request, 1, timeout_ms);
  Report(entry, request.revents);
  return result;
}

struct Poller::Impl {
  int wake_fd = -1;
  std::vector<pollfd> requests;  // The entries, then the wake-up channel.
};

Poller::Poller() : impl_(std::make_unique<Impl>()) {}

Poller::~Poller() {
  if (impl_->wake_fd >= 0) close(impl_->wake_fd);
}

bool Poller::Open() {
  if (impl_->wake_fd < 0) impl_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return impl_->wake_fd >= 0;
}

int Poller::Wait(std::vector<PollEntry>& entries, int timeout_ms) {
  std::vector<pollfd>& requests = impl_->requests;
  requests.clear();
  for (const PollEntry& entry : entries) requests.push_back(Request(entry));
  requests.push_back({impl_->wake_fd, POLLIN, 0});

  const bool failed = Poll(requests.data(), requests.size(), timeout_ms) < 0;

  if (requests.back().revents != 0) {
    eventfd_t wakes = 0;
    eventfd_read(impl_->wake_fd, &wakes);
  }
  int ready = 0;
  for (size_t i = 0; i < entries.size(); ++i) ready += Report(entries[i], requests[i].revents);
  return failed ? -1 : ready;
}

void Poller::Wake() { eventfd_write(impl_->wake_fd, 1); }

}  // namespace pellix::platform
