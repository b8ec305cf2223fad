#include "audio/speaker.h"

#include "audio/alaw.h"

namespace pellix::audio {

bool Speaker::Start() {
  const std::lock_guard stream_guard(stream_lock_);
  stream_.reset();
  {
    const std::lock_guard queue_guard(queue_lock_);
    queue_.Clear();
  }
  stream_ =
      SoundStream::OpenOutput([this](int16_t* samples, size_t count) { Fill(samples, count); });
  return stream_ != nullptr;
}

void Speaker::Stop() {
  const std::lock_guard guard(stream_lock_);
  stream_.reset();
}

void Speaker::Play(const uint8_t* samples, size_t count) {
  const std::lock_guard guard(queue_lock_);
  for (size_t i = 0; i < count; ++i) queue_.Push(samples[i]);
}

void Speaker::Fill(int16_t* samples, size_t count) {
  const std::lock_guard guard(queue_lock_);
  for (size_t i = 0; i < count; ++i) samples[i] = queue_.size() > 0 ? DecodeALaw(queue_.Pop()) : 0;
}

}  // namespace pellix::audio
