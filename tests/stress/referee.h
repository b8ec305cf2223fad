// The verdict, the counts and the watchdog. Any thread.
//
// The counts and the watchdog use no lock and no ordering, which would hide the library's races
// from TSan.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pellix::stress {

using namespace std::chrono_literals;

// The library's request time-out on a machine that keeps up: short, so that many requests meet it.
constexpr std::chrono::milliseconds kTimeOut = 400ms;

// The one in force.
std::chrono::milliseconds TimeOut();
// Between rounds. On a loaded machine nearly every call would time out, and little else be tried.
void AdaptTimeOut();

// Ends the process, since after a fault nothing can be relied on to stop.
[[noreturn]] void Fail(const std::string& fault);

inline void Require(bool condition, const char* fault) {
  if (!condition) Fail(fault);
}

// A request carries a token, and what the recorder sends for it carries the same. No token equals
// another or a result of the library.
int NewToken();

// A named number in the report. Static objects only.
class Count {
 public:
  explicit Count(const char* name);
  void operator++() const;
  uint64_t value() const;

  static void PrintAll();
  // The name of something that has not happened yet, or null.
  static const char* FindZero();

 private:
  const size_t index_;
};

// Puts one call of the library under the watchdog.
class TimedCall {
 public:
  // `waits` is all that the call may spend waiting once its turn has come.
  TimedCall(const char* name, std::chrono::milliseconds waits);
  ~TimedCall();
  TimedCall(const TimedCall&) = delete;
  TimedCall& operator=(const TimedCall&) = delete;

  // If so, the library was free to give up waiting for an answer or for a callback.
  bool OutlastedTimeOut() const { return std::chrono::steady_clock::now() - start_ >= TimeOut(); }

  // The result, if it is 0, the recorder's answer to `token` or a failure of the link.
  int Judge(int result, int token = 0) const;

  static void StartWatchdog();
  static std::chrono::milliseconds Longest();

 private:
  const char* const name_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  size_t watch_ = 0;
};

}  // namespace pellix::stress
