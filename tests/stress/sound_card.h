// The microphone and the speaker behind the audio double.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>

#include "api/audio_double.h"
#include "stress/dice.h"
#include "stress/frames.h"
#include "stress/referee.h"

namespace pellix::stress {

// The talk callback and the recorder both compare what reaches them with this text.
constexpr std::string_view kCapturedBlock = "a block from the microphone";

// Its stop does not wait for a capture in progress, so the library alone must keep its promise.
// Never destroyed.
class SoundCard final : public test::AudioDevice {
 public:
  // The thread may start here because the members' initialisers have all run before the
  // constructor's body.
  SoundCard() {
    test::SetAudioDevice(this);
    std::thread([this] {
      for (;; PauseUpTo(10ms)) Capture();
    }).detach();
  }

  bool IsOff() const { return !GetMicrophone().callback && !playing_; }

 private:
  struct Microphone {
    CaptureCallback callback = nullptr;
    void* context = nullptr;
  };

  int StartRecord(WaveFormat /*format*/, CaptureCallback callback, void* context) override {
    const std::lock_guard lock(mutex_);
    Require(!microphone_.callback, "the microphone was started twice");
    // A refused start stores no callback, so the microphone stays off and may be started again.
    if (OneIn(20)) return kSoundFailed;
    microphone_ = {callback, context};
    return kSoundStarted;
  }
  int StartPlay(WaveFormat /*format*/) override {
    Require(!playing_, "the speaker was started twice");
    playing_ = !OneIn(20);
    return playing_ ? kSoundStarted : kSoundFailed;
  }
  // Whatever the library plays must be one whole payload from the recorder; a splice or a cut
  // fails the run.
  void Play(const void* data, int length) override {
    CheckPayload({static_cast<const char*>(data), static_cast<size_t>(length)});
  }
  void StopRecord() override {
    const std::lock_guard lock(mutex_);
    microphone_ = {};
  }
  void StopPlay() override { playing_ = false; }

  Microphone GetMicrophone() const {
    const std::lock_guard lock(mutex_);
    return microphone_;
  }
  void Capture() const {
    // The pair is copied under the lock but called without it. So StopRecord can return while the
    // callback still runs, and a callback that stops the recording does not deadlock on mutex_.
    if (const auto [callback, context] = GetMicrophone(); callback) {
      callback(kCapturedBlock.data(), kCapturedBlock.size(), context);
    }
  }

  mutable std::mutex mutex_;
  Microphone microphone_;
  std::atomic<bool> playing_{false};
};

}  // namespace pellix::stress
