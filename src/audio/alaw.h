// The A-law companding of ITU-T G.711, on 16-bit samples.
#pragma once

#include <cstdint>

namespace pellix::audio {

uint8_t EncodeALaw(int16_t sample);
int16_t DecodeALaw(uint8_t code);

}  // namespace pellix::audio
