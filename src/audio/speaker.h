// Plays A-law audio as it arrives, and silence when there is none.
#pragma once

#include <memory>
#include <mutex>

#include "audio/audio_queue.h"
#include "audio/sound_stream.h"

namespace pellix::audio {

// Any thread may call any operation.
class Speaker {
 public:
  bool Start();
  void Stop();
  void Play(const uint8_t* samples, size_t count);

 private:
  void Fill(int16_t* samples, size_t count);

  // Its own lock, so that neither Play nor the device waits for a start or a stop.
  std::mutex queue_lock_;
  AudioQueue queue_;

  std::mutex stream_lock_;
  std::unique_ptr<SoundStream> stream_;
};

}  // namespace pellix::audio
