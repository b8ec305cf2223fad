#include "platform/poller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <ctime>

#include "platform/native.h"

namespace pellix::platform {
namespace {

constexpr int kMsPerSecond = 1000;
constexpr long kNsPerMs = 1'000'000;
// Reported as invalid, whereas a negative number would be passed over in silence.
constexpr int kNeverOpenFd = INT_MAX;

// Readiness is reported in poll's terms whichever call found it; Linux gives both the same bits.
static_assert(EPOLLIN == POLLIN && EPOLLOUT == POLLOUT && EPOLLERR == POLLERR &&
              EPOLLHUP == POLLHUP);

// The system call, unlike its wrapper, writes the remaining time back. An interrupted wait thus
// resumes exactly, although no clock was read before it.
int Poll(pollfd* requests, size_t count, int timeout_ms) {
  timespec remaining = {timeout_ms / kMsPerSecond, timeout_ms % kMsPerSecond * kNsPerMs};
  timespec* const limit = timeout_ms < 0 ? nullptr : &remaining;
  return static_cast<int>(native::RetryInterrupted(
      [&] { return syscall(SYS_ppoll, requests, count, limit, nullptr, size_t{0}); }));
}

// In poll's bits, which epoll shares.
short WantedEvents(const PollEntry& entry) {
  return entry.want_write || entry.connecting ? POLLIN | POLLOUT : POLLIN;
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
  const int fd = entry.fd < 0 ? kNeverOpenFd : entry.fd;
  pollfd request = {fd, WantedEvents(entry), 0};
  const int result = Poll(&request, 1, timeout_ms);
  Report(entry, request.revents);
  return result;
}

// Sockets stay registered from one wait to the next, so that a wait costs the kernel nothing for
// the quiet ones. Each registration is one-shot: an event disarms it, and a later wait that has the
// socket among its entries arms it again. A socket that is left out of a wait thus cannot end it,
// and nothing ever needs unregistering, which would touch a number that may already be closed and
// taken by another thread: a closed socket leaves the interest list by itself.
//
// Unless a child process still holds it. Its registration then stays, and nothing can unregister
// it, but being one-shot it reports at most once more; a serial in each registration tells that
// event from those of the socket that has the number now.
struct Poller::Impl {
  struct Slot {
    uint32_t events = 0;  // Registered for; 0: not registered.
    uint32_t serial = 0;  // Of the registration: events of an older one are stale.
    bool armed = false;
    uint32_t entry = 0;  // Its place among the entries of the last wait that had this number.
    uint64_t wait = 0;   // That wait.
  };

  static constexpr uint64_t kWakeKey = UINT64_MAX;

  static uint64_t KeyOf(int fd, const Slot& slot) {
    return uint64_t{slot.serial} << 32 | static_cast<uint32_t>(fd);
  }

  ~Impl() {
    if (epoll_fd >= 0) close(epoll_fd);
    if (wake_fd >= 0) close(wake_fd);
  }

  bool OpenInterestList() {
    epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd < 0) return false;
    epoll_event wake = {EPOLLIN, {}};
    wake.data.u64 = kWakeKey;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &wake) == 0) return true;
    close(epoll_fd);
    epoll_fd = -1;
    return false;
  }

  Slot* Find(int fd) {
    const auto index = static_cast<size_t>(fd);
    return fd >= 0 && index < slots.size() ? &slots[index] : nullptr;
  }

  // Null for a number that no open file has, which must not size the table.
  Slot* SlotOf(int fd) {
    const auto index = static_cast<size_t>(fd);
    if (index >= slots.size()) {
      if (fcntl(fd, F_GETFD) < 0) return nullptr;
      slots.resize(index + 1);
    }
    return &slots[index];
  }

  // Registers the socket, or arms its registration again.
  bool Arm(int fd, Slot& slot, uint32_t wanted) {
    const bool known = slot.events != 0;
    if (!known) ++slot.serial;
    if (!Control(known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, slot, wanted)) {
      // A known number may have been closed and opened again unforgotten, and then the old
      // registration went with the old socket; a socket that was forgotten while open is
      // registered still.
      if (errno != (known ? ENOENT : EEXIST)) return Drop(slot);
      if (known) ++slot.serial;
      if (!Control(known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, slot, wanted)) return Drop(slot);
    }
    slot.events = wanted;
    slot.armed = true;
    return true;
  }

  bool Control(int operation, int fd, const Slot& slot, uint32_t wanted) const {
    epoll_event request = {wanted | EPOLLONESHOT, {}};
    request.data.u64 = KeyOf(fd, slot);
    return epoll_ctl(epoll_fd, operation, fd, &request) == 0;
  }

  static bool Drop(Slot& slot) {
    slot.events = 0;
    slot.armed = false;
    return false;
  }

  // Returns how many entries are not valid sockets, which it reports.
  int Follow(std::vector<PollEntry>& entries) {
    ++wait;
    int invalid = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      PollEntry& entry = entries[i];
      Slot* const slot = entry.fd < 0 ? nullptr : SlotOf(entry.fd);
      const auto wanted = static_cast<uint32_t>(WantedEvents(entry));
      if (slot) {
        slot->wait = wait;
        slot->entry = static_cast<uint32_t>(i);
      }
      const bool ready =
          slot && ((slot->armed && slot->events == wanted) || Arm(entry.fd, *slot, wanted));
      invalid += Report(entry, ready ? 0 : POLLNVAL);
    }
    return invalid;
  }

  int wake_fd = -1;
  int epoll_fd = -1;
  uint64_t wait = 0;
  std::vector<Slot> slots;  // By socket number.
  std::vector<epoll_event> found;
};

Poller::Poller() : impl_(std::make_unique<Impl>()) {}

Poller::~Poller() = default;

bool Poller::Open() {
  if (impl_->epoll_fd >= 0) return true;
  if (impl_->wake_fd < 0) impl_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return impl_->wake_fd >= 0 && impl_->OpenInterestList();
}

int Poller::Wait(std::vector<PollEntry>& entries, int timeout_ms) {
  Impl& impl = *impl_;
  if (impl.epoll_fd < 0 && !impl.OpenInterestList()) return -1;
  const int invalid = impl.Follow(entries);
  impl.found.resize(entries.size() + 1);
  int count = epoll_wait(impl.epoll_fd, impl.found.data(), static_cast<int>(impl.found.size()),
                         invalid > 0 ? 0 : timeout_ms);
  // An interrupted wait ends early, which the callers, who count the time left, allow.
  if (count < 0 && native::WasInterrupted()) count = 0;
  if (count < 0) return -1;

  int ready = invalid;
  for (int i = 0; i < count; ++i) {
    const epoll_event& event = impl.found[static_cast<size_t>(i)];
    if (event.data.u64 == Impl::kWakeKey) {
      eventfd_t wakes = 0;
      eventfd_read(impl.wake_fd, &wakes);
      continue;
    }
    const int fd = static_cast<int>(static_cast<uint32_t>(event.data.u64));
    Impl::Slot* const slot = impl.Find(fd);
    // Left behind by an older socket of this number, and now disarmed for good.
    if (slot == nullptr || slot->events == 0 || Impl::KeyOf(fd, *slot) != event.data.u64) continue;
    slot->armed = false;
    // A socket that this wait left out is heard when a wait has it again.
    if (slot->wait == impl.wait) {
      ready += Report(entries[slot->entry], static_cast<short>(event.events));
    }
  }
  return ready;
}

void Poller::Wake() { eventfd_write(impl_->wake_fd, 1); }

void Poller::Forget(int fd) {
  if (Impl::Slot* const slot = impl_->Find(fd)) Impl::Drop(*slot);
}

}  // namespace pellix::platform
