#include "audio/alaw.h"

namespace pellix::audio {
namespace {

// A code is a sign bit, a 3-bit segment and a 4-bit step. Segments 0 and 1 have steps of 16;
// each further one begins twice as high and has steps twice as wide.
constexpr int kPositive = 0x80;
constexpr int kStepBits = 4;
constexpr int kSteps = 1 << kStepBits;
constexpr int kFinestStep = 16;
constexpr int kEvenBits = 0x55;  // Inverted on the line.

}  // namespace

uint8_t EncodeALaw(int16_t sample) {
  int level = (sample >= 0 ? sample : ~sample) / kFinestStep;
  int doublings = 0;
  for (; level >= 2 * kSteps; level /= 2) ++doublings;
  // From segment 1 on, the level's leading bit carries into the segment.
  const int code = doublings * kSteps + level;
  return static_cast<uint8_t>((sample >= 0 ? code | kPositive : code) ^ kEvenBits);
}

int16_t DecodeALaw(uint8_t code) {
  const int bits = code ^ kEvenBits;
  const int segment = (bits & ~kPositive) / kSteps;
  const int doublings = segment > 0 ? segment - 1 : 0;
  const int level = bits % kSteps + (segment > 0 ? kSteps : 0);
  const int magnitude = (level * kFinestStep + kFinestStep / 2) << doublings;
  return static_cast<int16_t>(bits & kPositive ? magnitude : -magnitude);
}

}  // namespace pellix::audio
