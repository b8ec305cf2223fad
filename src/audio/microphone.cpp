/*
 * The device's handler encodes samples into the queue, and a detached thread for each capture
 * takes out full blocks and calls the callback. EndCapture raises the capture number, which tells
 * the older thread to end.
 */
#include "audio/microphone.h"

#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "audio/alaw.h"

namespace pellix::audio {
namespace {

constexpr std::chrono::seconds kLongestWaitForCallback(2);

thread_local bool is_delivery_thread = false;

}  // namespace

bool Microphone::Start(CaptureCallback callback, void* context) {
  Stop();
  const std::lock_guard guard(stream_lock_);
  const uint64_t capture = EndCapture();  // Another thread may have started one meanwhile.
  std::unique_ptr<SoundStream> stream = SoundStream::OpenInput(
      [this](const int16_t* samples, size_t count) { OnSamples(samples, count); });
  if (!stream) return false;
  std::thread(&Microphone::Deliver, this, capture, callback, context).detach();
  stream_ = std::move(stream);
  return true;
}

void Microphone::Stop() {
  {
    const std::lock_guard guard(stream_lock_);
    EndCapture();
  }
  // This thread's own callback is counted as in progress, so waiting here could only run into the
  // time limit.
  if (is_delivery_thread) return;
  std::unique_lock lock(lock_);
  changed_.wait_for(lock, kLongestWaitForCallback, [this] { return callbacks_in_progress_ == 0; });
}

uint64_t Microphone::EndCapture() {
  // Must come before lock_ is taken: destroying the stream waits for OnSamples, which needs that
  // lock.
  stream_.reset();
  const std::lock_guard guard(lock_);
  queue_.Clear();
  changed_.notify_all();
  return ++capture_;
}

void Microphone::OnSamples(const int16_t* samples, size_t count) {
  const std::lock_guard guard(lock_);
  for (size_t i = 0; i < count; ++i) queue_.Push(EncodeALaw(samples[i]));
  changed_.notify_all();
}

void Microphone::Deliver(uint64_t capture, CaptureCallback callback, void* context) {
  is_delivery_thread = true;
  std::unique_lock lock(lock_);
  while (true) {
    changed_.wait(lock, [&] { return capture_ != capture || queue_.size() >= kBlockSamples; });
    if (capture_ != capture) return;
    std::array<uint8_t, kBlockSamples> block;
    for (uint8_t& sample : block) sample = queue_.Pop();

    ++callbacks_in_progress_;
    // Released so that OnSamples can go on queueing and the callback can call Stop.
    lock.unlock();
    callback(block.data(), static_cast<int>(block.size()), context);
    lock.lock();
    --callbacks_in_progress_;
    changed_.notify_all();
  }
}

}  // namespace pellix::audio
