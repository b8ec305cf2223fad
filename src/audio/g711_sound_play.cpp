/*
 * Connects the library's C interface to the one Microphone and the one Speaker, turning their
 * outcomes into result codes.
 */
#include "audio/g711_sound_play.h"

#include <cstring>

#include "audio/microphone.h"
#include "audio/speaker.h"

namespace pellix {
namespace {

// Never destroyed: the process may exit while the audio threads are still using them.
audio::Microphone& microphone = *new audio::Microphone;
audio::Speaker& speaker = *new audio::Speaker;

template <class Start>
int StartWith(const WaveFormat& format, Start start) {
  // Comparing bytes works because the struct is packed and has no padding; extra_size must match
  // too.
  if (std::memcmp(&format, &kTalkFormat, sizeof format) != 0) return kSoundFailed;
  // No exception may leave through the C interface, and starting a thread can throw.
  try {
    return start() ? kSoundStarted : kSoundFailed;
  } catch (...) {
    return kSoundFailed;
  }
}

}  // namespace

extern "C" {

int StartRecodeSound(WaveFormat format, CaptureCallback captured, void* context) {
  // A null callback is refused before Start, so a running capture goes on.
  return StartWith(format, [&] { return captured && microphone.Start(captured, context); });
}

void G711_StopRecord() { microphone.Stop(); }

int G711_StartPlaySound(WaveFormat format) {
  return StartWith(format, [] { return speaker.Start(); });
}

void G711_InputData(const void* data, int length) {
  if (data && length > 0) speaker.Play(static_cast<const uint8_t*>(data), length);
}

void G711_StopPlay() { speaker.Stop(); }

}  // extern "C"

}  // namespace pellix
