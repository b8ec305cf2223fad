#pragma once

#include <chrono>
#include <thread>

namespace pellix::test {

// Only a failing test waits this long, so it can be generous enough for a loaded machine.
constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(30);

// False when the condition was still false at the deadline.
template <typename Condition>
[[nodiscard]] bool WaitUntil(Condition condition, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace pellix::test
