#include "audio/alaw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pellix::audio {
namespace {

TEST(ALawTest, KnownValues) {
  const struct {
    int16_t sample;
    uint8_t code;
    int16_t decoded;
  } cases[] = {
      {0, 0xD5, 8},         {-1, 0x55, -8},       {255, 0xDA, 248},       {256, 0xC5, 264},
      {511, 0xCA, 504},     {512, 0xF5, 528},     {1000, 0xFA, 1008},     {-1000, 0x7A, -1008},
      {16384, 0xA5, 16896}, {32767, 0xAA, 32256}, {-32768, 0x2A, -32256},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeALaw(c.sample), c.code) << c.sample;
    EXPECT_EQ(DecodeALaw(c.code), c.decoded) << c.sample;
  }
}

TEST(ALawTest, EverySampleComesBackWithinHalfAStep) {
  for (int sample = INT16_MIN; sample <= INT16_MAX; ++sample) {
    const int decoded = DecodeALaw(EncodeALaw(static_cast<int16_t>(sample)));
    ASSERT_LE(std::abs(decoded - sample), std::max(8, std::abs(sample) / 32)) << sample;
  }
}

}  // namespace
}  // namespace pellix::audio
