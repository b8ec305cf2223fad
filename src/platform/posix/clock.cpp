/*
 * Converts seconds to local time through localtime_r, which fills the caller's own buffer instead
 * of a shared one.
 */
#include "platform/clock.h"

namespace pellix::platform {

std::optional<std::tm> LocalTime(int64_t calendar_seconds) {
  const std::time_t time = calendar_seconds;
  std::tm local{};
  if (!localtime_r(&time, &local)) return {};
  return local;
}

}  // namespace pellix::platform
