// A stand-in for the talk-audio library that passes its five calls on to the test.
#pragma once

#include "audio/g711_sound_play.h"

namespace pellix::test {

class AudioDevice {
 public:
  virtual int StartRecord(WaveFormat format, CaptureCallback captured, void* context) = 0;
  virtual int StartPlay(WaveFormat format) = 0;
  virtual void Play(const void* data, int length) = 0;
  virtual void StopRecord() = 0;
  virtual void StopPlay() = 0;

 protected:
  ~AudioDevice() = default;
};

// While there is none, the starts succeed and nothing else happens.
extern "C" void SetAudioDevice(AudioDevice* device);

}  // namespace pellix::test
