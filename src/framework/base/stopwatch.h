// Measures the "cost" that log lines report.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace pellix {

class Stopwatch {
 public:
  Stopwatch() : Stopwatch(true) {}
  // A stopwatch that is not `wanted` reads 0 and never asks the clock.
  explicit Stopwatch(bool wanted) : start_(wanted ? platform::TickMs() : kOff) {}

  int ElapsedMs() const {
    return start_ == kOff ? 0 : static_cast<int>(platform::TickMs() - start_);
  }

 private:
  static constexpr int64_t kOff = -1;

  int64_t start_;
};

}  // namespace pellix
