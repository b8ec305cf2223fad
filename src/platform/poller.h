// Waiting for any number of sockets at once.
#pragma once

#include <memory>
#include <vector>

namespace pellix::platform {

struct PollEntry {
  int fd = -1;
  bool want_write = false;  // Readability is always wanted.
  bool connecting = false;  // A connect is in progress: report its end as writable or failed.

  // Filled by the wait. Errors and hang-ups of a socket that is not connecting show as readable,
  // so that what the peer sent before them is still read.
  bool readable = false;
  bool writable = false;
  bool failed = false;  // The connect failed, or the socket is not valid.
};

// Waits for one socket. 1: something is reported in `entry`; 0: timed out; -1: failed.
int PollOne(PollEntry& entry, int timeout_ms);

// A wait that another thread can cut short.
class Poller {
 public:
  Poller();
  ~Poller();

  // Creates the wake-up channel; false when the system refuses.
  bool Open();

  // The number of entries with something to report (0 after a time-out or a wake-up), or -1.
  // Each socket at most once. An interrupted wait may end early, as a time-out. One thread only;
  // allocates nothing once it has seen as many entries and as high a socket number.
  int Wait(std::vector<PollEntry>& entries, int timeout_ms);

  // The waiting thread. A socket number that may have been closed and opened again since the last
  // wait must be forgotten before the next one, or the new socket's events may be missed.
  void Forget(int fd);

  // Any thread. Ends the current Wait, or the next one if none is in progress.
  void Wake();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellix::platform
