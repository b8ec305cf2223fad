// The packets that the recorder can send: for each message that has a handler a sound one, which
// fuzzed bytes then alter. So most inputs get past the parsers, and the rest can be raw.
#pragma once

#include <cstdint>

#include "fuzz/links/input.h"
#include "support/wire.h"

namespace pellix::fuzz {

// The sound packet of that kind, with the input's edits. No input means no edit.
test::Packet MakePacket(uint8_t kind, Input& input);

// A message id without a handler of its own gives the kind of an ordinary answer.
uint8_t KindOf(int msg_id);

}  // namespace pellix::fuzz
