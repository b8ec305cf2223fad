// Hands captured audio to a callback, as A-law blocks of 20 ms.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/audio_queue.h"
#include "audio/g711_sound_play.h"
#include "audio/sound_stream.h"

namespace pellix::audio {

// Each capture has a thread of its own for the callback, which may block. That thread is never
// joined, since the callback may be stuck or be the one that stops it; so a Microphone must never
// be destroyed. Any thread may call any operation.
class Microphone {
 public:
  bool Start(CaptureCallback callback, void* context);
  void Stop();

 private:
  // Needs stream_lock_. Returns the number of the next capture.
  uint64_t EndCapture();
  void OnSamples(const int16_t* samples, size_t count);
  void Deliver(uint64_t capture, CaptureCallback callback, void* context);

  std::mutex lock_;
  std::condition_variable changed_;
  AudioQueue queue_;
  uint64_t capture_ = 0;  // A delivery thread ends once this is no longer its number.
  int callbacks_in_progress_ = 0;

  // Taken before lock_, and never held while waiting for a callback.
  std::mutex stream_lock_;
  std::unique_ptr<SoundStream> stream_;
};

}  // namespace pellix::audio
