// A bounded queue of A-law samples, between a sound device and the network.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/g711_sound_play.h"

namespace pellix::audio {

// Never allocates, so a device's real-time thread may use it. Its owner does the locking.
class AudioQueue {
 public:
  static constexpr size_t kCapacity = kTalkFormat.samples_per_second;  // One second.

  size_t size() const { return size_; }

  // When full, drops the oldest sample: in a conversation, late audio is worth least.
  void Push(uint8_t sample) {
    if (size_ == kCapacity) Pop();
    samples_[(front_ + size_++) % kCapacity] = sample;
  }

  // The queue must not be empty.
  uint8_t Pop() {
    const uint8_t sample = samples_[front_];
    front_ = (front_ + 1) % kCapacity;
    --size_;
    return sample;
  }

  void Clear() { size_ = 0; }

 private:
  std::array<uint8_t, kCapacity> samples_{};
  size_t front_ = 0;
  size_t size_ = 0;
};

}  // namespace pellix::audio
