// Stream payloads in which every byte follows from the label in front, so that a splice shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellix::stress {

struct FrameLabel {
  int token;  // Of the request that started the stream.
  uint32_t seq;
  uint32_t size;      // Of what follows the label.
  uint32_t lossless;  // Whether every earlier frame must have come: over TCP.
  uint32_t link_id;   // The library's link that the recorder sent it to.
};

constexpr uint32_t kLargestFrame = 256 * 1024;

std::string MakePayload(const FrameLabel& label);

// Fails the run unless the payload is intact.
FrameLabel CheckPayload(std::string_view payload);

}  // namespace pellix::stress
