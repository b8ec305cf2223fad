/*
 * Reads the monotonic and the calendar clock in milliseconds and adds one atomic offset to both.
 * AdvanceClock raises that offset, so the two move forward together for all threads.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace pellix::platform {
namespace {

constexpr int64_t kMsPerSecond = 1000;

std::atomic<int64_t> advanced_ms{0};

template <class Clock>
int64_t NowMs() {
  const auto now = Clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + advanced_ms.load();
}

}  // namespace

// Never 0, which callers use for "no deadline".
int64_t TickMs() { return NowMs<std::chrono::steady_clock>() + 1; }

// Divides after adding the offset, so two advances of 600 ms count as more than a second.
int64_t CalendarSeconds() { return NowMs<std::chrono::system_clock>() / kMsPerSecond; }

void AdvanceClock(int64_t ms) { advanced_ms += ms; }

}  // namespace pellix::platform
