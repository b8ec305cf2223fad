#include "platform/clock.h"

namespace pellix::platform {

std::optional<std::tm> LocalTime(int64_t calendar_seconds) {
  const __time64_t time = calendar_seconds;  // On 32-bit Windows, time_t ends in 2038.
  std::tm local{};
  if (_localtime64_s(&local, &time) != 0) return {};
  return local;
}

}  // namespace pellix::platform
