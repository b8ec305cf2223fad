// One direction of the system's default sound device, in the format kTalkFormat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace pellix::audio {

constexpr size_t kBlockSamples = 160;  // 20 ms.

// Runs from its opening to its destruction, which waits for a handler in progress. Handlers run on
// the device's real-time thread and must not block. Any thread may open and destroy streams.
class SoundStream {
 public:
  using InputHandler = std::function<void(const int16_t* samples, size_t count)>;
  using OutputHandler = std::function<void(int16_t* samples, size_t count)>;

  // Null when there is no such device, or it does not start.
  static std::unique_ptr<SoundStream> OpenInput(InputHandler handler);
  static std::unique_ptr<SoundStream> OpenOutput(OutputHandler handler);

  virtual ~SoundStream() = default;
};

}  // namespace pellix::audio
