// The talk-audio library, G711SoundPlay: one microphone and one speaker for the whole process.
// Audio crosses this interface as G.711 A-law, one byte for each sample. The SDK loads the library
// at run time, so it takes only the types from here. Any thread may call any function.
#pragma once

#include <cstdint>

namespace pellix {

// The PCM format of the sound device, laid out as Windows' WAVEFORMATEX.
#pragma pack(push, 1)
struct WaveFormat {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_second;
  uint32_t average_bytes_per_second;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t extra_size;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// 16-bit mono PCM at 8 kHz: the only format that the library accepts.
constexpr WaveFormat kTalkFormat = {1, 1, 8000, 16000, 2, 16, 0};

// The results of the two starts.
constexpr int kSoundFailed = 0;
constexpr int kSoundStarted = 1;

using CaptureCallback = void (*)(const void* data, int length, void* context);

extern "C" {

// Calls `captured` with every 20 ms of audio, on a thread of the library. It may block, at the
// price of lost audio, and may call any of these functions. Replaces a capture that is running.
int StartRecodeSound(WaveFormat format, CaptureCallback captured, void* context);

// No callback starts after this has returned. It waits up to 2 s for one that is in progress,
// unless it is called from that callback.
void G711_StopRecord();

// Replaces a playback that is running.
int G711_StartPlaySound(WaveFormat format);

// Queues audio for the speaker and never waits for it: beyond one second, the oldest is dropped.
void G711_InputData(const void* data, int length);

void G711_StopPlay();

}  // extern "C"

}  // namespace pellix
