// The clocks behind every timer of the library. Any thread may call these.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace pellix::platform {

// Milliseconds on a monotonic clock; always positive, never wraps, ignores changes of the date.
int64_t TickMs();

// Seconds since the epoch. For time stamps only: deadlines use TickMs.
int64_t CalendarSeconds();

std::optional<std::tm> LocalTime(int64_t calendar_seconds);

// Moves both clocks forward, so that tests need not wait for timers of seconds or minutes.
void AdvanceClock(int64_t ms);

}  // namespace pellix::platform
