#include "platform/poller.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "platform/native.h"

namespace pellix::platform {
namespace {

constexpr int kMsPerSecond = 1000;
constexpr int kUsPerMs = 1000;

// An fd_set of any size: select goes by the count that precedes the sockets, not by FD_SETSIZE.
class SocketSet {
 public:
  // Makes room for `capacity` sockets, so that which of them join doesn't matter to the heap.
  void Reset(size_t capacity) {
    slots_.reserve(capacity + 1);
    slots_.assign(1, 0);
  }

  void Add(int fd) {
    slots_.push_back(fd);
    ++slots_.front();
  }

  fd_set* native() {
    return slots_.size() > 1 ? reinterpret_cast<fd_set*>(slots_.data()) : nullptr;
  }

  // After select, which leaves the ready sockets in no promised order.
  void SortReady() {
    slots_.resize(slots_.front() + 1);
    std::sort(slots_.begin() + 1, slots_.end());
  }

  bool Contains(int fd) const {
    return std::binary_search(slots_.begin() + 1, slots_.end(), static_cast<SOCKET>(fd));
  }

 private:
  static_assert(offsetof(fd_set, fd_array) == sizeof(SOCKET));

  std::vector<SOCKET> slots_;  // The count, then the sockets.
};

// WSAPoll would be simpler, but before Windows 10 it never reports a failed connect.
class Selector {
 public:
  // Waits for `wake_fd` too, unless it is kNoSocket.
  int Select(std::vector<PollEntry>& entries, int wake_fd, int timeout_ms) {
    Prepare(entries, wake_fd);
    timeval timeout = {timeout_ms / kMsPerSecond, timeout_ms % kMsPerSecond * kUsPerMs};
    if (select(0, read_.native(), write_.native(), except_.native(),
               timeout_ms < 0 ? nullptr : &timeout) < 0) {
      read_.Reset(0);
      return ReportInvalid(entries);
    }
    for (SocketSet* set : {&read_, &write_, &except_}) set->SortReady();
    int ready = 0;
    for (PollEntry& entry : entries) ready += Report(entry);
    return ready;
  }

  bool WasReadable(int fd) const { return read_.Contains(fd); }

 private:
  void Prepare(std::vector<PollEntry>& entries, int wake_fd) {
    for (SocketSet* set : {&read_, &write_, &except_}) set->Reset(entries.size() + 1);
    if (wake_fd != kNoSocket) read_.Add(wake_fd);
    for (PollEntry& entry : entries) {
      entry.readable = entry.writable = entry.failed = false;
      read_.Add(entry.fd);
      if (entry.want_write || entry.connecting) write_.Add(entry.fd);
      // For a connected socket the exception set would mean out-of-band data.
      if (entry.connecting) except_.Add(entry.fd);
    }
  }

  // True when there is something to report.
  bool Report(PollEntry& entry) const {
    entry.failed = except_.Contains(entry.fd);
    if (entry.failed) SetLastSocketError(native::GetOption(entry.fd, SO_ERROR).value_or(WSAEBADF));
    entry.readable = !entry.failed && read_.Contains(entry.fd);
    entry.writable = !entry.failed && write_.Contains(entry.fd);
    return entry.failed || entry.readable || entry.writable;
  }

  // One invalid socket fails the whole select, which does not say which.
  static int ReportInvalid(std::vector<PollEntry>& entries) {
    const int error = LastSocketError();
    int invalid = 0;
    for (PollEntry& entry : entries) {
      entry.failed = !native::GetOption(entry.fd, SO_TYPE);
      invalid += entry.failed;
    }
    SetLastSocketError(error);
    return invalid > 0 ? invalid : -1;
  }

  SocketSet read_;
  SocketSet write_;
  SocketSet except_;
};

}  // namespace

int PollOne(PollEntry& entry, int timeout_ms) {
  std::vector<PollEntry> entries = {entry};
  const int result = Selector().Select(entries, kNoSocket, timeout_ms);
  entry = entries.front();
  return result;
}

struct Poller::Impl {
  Selector selector;
  Socket wake_socket;  // Connected to itself, so that it hears nobody else.
  // Keeps at most one datagram under way, which one receive then drains.
  std::atomic<bool> wake_pending{false};
};

Poller::Poller() : impl_(std::make_unique<Impl>()) {}

Poller::~Poller() = default;

bool Poller::Open() {
  if (impl_->wake_socket) return true;
  Socket socket = Socket::OpenUdp();
  if (!socket || !socket.Bind({INADDR_LOOPBACK, 0})) return false;
  const std::optional<Endpoint> self = socket.LocalEndpoint();
  if (!self || socket.Connect(*self) != ConnectStatus::kConnected) return false;
  if (!socket.SetNonBlocking()) return false;
  impl_->wake_socket = std::move(socket);
  return true;
}

int Poller::Wait(std::vector<PollEntry>& entries, int timeout_ms) {
  const int wake_fd = impl_->wake_socket.fd();
  const int ready = impl_->selector.Select(entries, wake_fd, timeout_ms);
  if (impl_->selector.WasReadable(wake_fd)) {
    char signal = 0;
    impl_->wake_socket.Receive(&signal, sizeof signal);
    // An exchange, so as to see the work of every thread whose wake-up was folded into this one.
    impl_->wake_pending.exchange(false);
  }
  return ready;
}

// Select is given the whole set each time, so there is nothing to forget.
void Poller::Forget(int) {}

void Poller::Wake() {
  if (impl_->wake_pending.exchange(true)) return;
  const char signal = 0;
  if (impl_->wake_socket.Send(&signal, sizeof signal).status != IoStatus::kOk) {
    impl_->wake_pending = false;
  }
}

}  // namespace pellix::platform
