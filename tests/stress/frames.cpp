#include "stress/frames.h"

#include <cstring>

#include "stress/referee.h"
#include "support/wire.h"

namespace pellix::stress {
namespace {

// A slice of ready-made noise: computing each frame would load the machine more than the library.
std::string_view Content(const FrameLabel& label) {
  constexpr uint32_t kStride = 7919;
  static const std::string& noise = *new std::string(test::Pattern(2 * kLargestFrame));
  const uint32_t offset = (label.token + label.seq * kStride) % kLargestFrame;
  return std::string_view(noise).substr(offset, label.size);
}

}  // namespace

std::string MakePayload(const FrameLabel& label) {
  return std::string(reinterpret_cast<const char*>(&label), sizeof label).append(Content(label));
}

FrameLabel CheckPayload(std::string_view payload) {
  FrameLabel label;
  Require(payload.size() >= sizeof label, "a frame is cut short");
  std::memcpy(&label, payload.data(), sizeof label);
  Require(payload.substr(sizeof label) == Content(label), "a frame is corrupt");
  return label;
}

}  // namespace pellix::stress
