// With no export marked, MinGW exports every function too.
#pragma GCC visibility push(default)
#include "api/audio_double.h"
#pragma GCC visibility pop

#include <mutex>

namespace pellix {
namespace {

// Held for each call, so that a device that has been taken away is no longer in use.
std::mutex g_mutex;
test::AudioDevice* g_device = nullptr;

}  // namespace

void test::SetAudioDevice(AudioDevice* device) {
  const std::lock_guard lock(g_mutex);
  g_device = device;
}

int StartRecodeSound(WaveFormat format, CaptureCallback captured, void* context) {
  const std::lock_guard lock(g_mutex);
  return g_device ? g_device->StartRecord(format, captured, context) : kSoundStarted;
}

int G711_StartPlaySound(WaveFormat format) {
  const std::lock_guard lock(g_mutex);
  return g_device ? g_device->StartPlay(format) : kSoundStarted;
}

void G711_InputData(const void* data, int length) {
  const std::lock_guard lock(g_mutex);
  if (g_device) g_device->Play(data, length);
}

void G711_StopRecord() {
  const std::lock_guard lock(g_mutex);
  if (g_device) g_device->StopRecord();
}

void G711_StopPlay() {
  const std::lock_guard lock(g_mutex);
  if (g_device) g_device->StopPlay();
}

}  // namespace pellix
