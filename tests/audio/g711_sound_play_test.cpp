// The five functions, over a sound device that the test drives.
#include "audio/g711_sound_play.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/alaw.h"
#include "audio/audio_queue.h"
#include "audio/sound_stream.h"
#include "support/wait.h"

namespace pellix::audio {
namespace {

using Samples = std::vector<int16_t>;
using test::WaitUntil;

std::mutex device_lock;
std::atomic<bool> device_present = true;
SoundStream::InputHandler input;
SoundStream::OutputHandler output;

template <class Handler>
class FakeStream : public SoundStream {
 public:
  static std::unique_ptr<SoundStream> Open(Handler& slot, Handler handler) {
    if (!device_present) return nullptr;
    const std::lock_guard guard(device_lock);
    EXPECT_FALSE(slot) << "the device is opened twice";
    slot = std::move(handler);
    return std::make_unique<FakeStream>(slot);
  }

  explicit FakeStream(Handler& slot) : slot_(slot) {}
  ~FakeStream() override {
    const std::lock_guard guard(device_lock);
    slot_ = nullptr;
  }

 private:
  Handler& slot_;
};

// False when the microphone is off.
bool Speak(const Samples& samples = Samples(kBlockSamples)) {
  const std::lock_guard guard(device_lock);
  if (input) input(samples.data(), samples.size());
  return input != nullptr;
}

// Empty when the speaker is off.
Samples Hear(size_t count) {
  const std::lock_guard guard(device_lock);
  Samples samples(output ? count : 0, -1);
  if (output) output(samples.data(), count);
  return samples;
}

// Collects the captured blocks, and runs `action` within each callback.
struct Listener {
  int Start() {
    return StartRecodeSound(
        kTalkFormat,
        [](const void* data, int length, void* context) {
          auto* self = static_cast<Listener*>(context);
          self->blocks.emplace_back(static_cast<const char*>(data), length);
          ++self->entered;
          if (self->action) self->action();
          ++self->left;
        },
        this);
  }

  std::function<void()> action;
  std::vector<std::string> blocks;
  std::atomic<int> entered = 0;
  std::atomic<int> left = 0;
};

class SoundTest : public testing::Test {
 protected:
  ~SoundTest() override {
    G711_StopRecord();
    G711_StopPlay();
    device_present = true;
  }

  Listener listener_;
  Listener second_;
};

TEST_F(SoundTest, StartsFailWithoutADeviceOrWithAnotherFormat) {
  WaveFormat stereo = kTalkFormat;
  stereo.channels = 2;
  EXPECT_EQ(G711_StartPlaySound(stereo), kSoundFailed);
  EXPECT_EQ(StartRecodeSound(kTalkFormat, nullptr, nullptr), kSoundFailed);
  device_present = false;
  EXPECT_EQ(G711_StartPlaySound(kTalkFormat), kSoundFailed);
  EXPECT_EQ(listener_.Start(), kSoundFailed);
}

TEST_F(SoundTest, CapturesWholeBlocksOfALaw) {
  ASSERT_EQ(listener_.Start(), kSoundStarted);
  Speak(Samples(100, 0));
  Speak(Samples(300, INT16_MAX));
  ASSERT_TRUE(WaitUntil([&] { return listener_.left == 2; }));
  G711_StopRecord();
  EXPECT_FALSE(Speak());
  EXPECT_EQ(listener_.blocks, (std::vector{std::string(100, '\xD5') + std::string(60, '\xAA'),
                                           std::string(160, '\xAA')}));

  // The 80 samples left over belong to the first capture.
  ASSERT_EQ(second_.Start(), kSoundStarted);
  Speak();
  ASSERT_TRUE(WaitUntil([&] { return second_.left == 1; }));
  EXPECT_EQ(second_.blocks[0], std::string(160, '\xD5'));
}

TEST_F(SoundTest, ASecondStartReplacesTheFirst) {
  ASSERT_EQ(listener_.Start(), kSoundStarted);
  ASSERT_EQ(second_.Start(), kSoundStarted);
  Speak();
  ASSERT_TRUE(WaitUntil([&] { return second_.left == 1; }));
  EXPECT_EQ(listener_.entered, 0);
}

TEST_F(SoundTest, TheCallbackMayStopAndRestartTheCapture) {
  listener_.action = [&] {
    G711_StopRecord();
    second_.Start();
  };
  ASSERT_EQ(listener_.Start(), kSoundStarted);
  Speak(Samples(5 * kBlockSamples));
  ASSERT_TRUE(WaitUntil([&] { return listener_.left == 1; }));
  Speak();
  ASSERT_TRUE(WaitUntil([&] { return second_.left == 1; }));
  EXPECT_EQ(listener_.entered, 1);
}

TEST_F(SoundTest, StopWaitsForAStuckCallbackButNotForever) {
  std::atomic<bool> released = false;
  listener_.action = [&] { EXPECT_TRUE(WaitUntil([&] { return released.load(); })); };
  ASSERT_EQ(listener_.Start(), kSoundStarted);
  Speak();
  ASSERT_TRUE(WaitUntil([&] { return listener_.entered == 1; }));
  EXPECT_TRUE(Speak(Samples(2 * AudioQueue::kCapacity)));  // The device is not held up.

  const auto start = std::chrono::steady_clock::now();
  G711_StopRecord();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(listener_.left, 0);
  released = true;
  ASSERT_TRUE(WaitUntil([&] { return listener_.left == 1; }));
  G711_StopRecord();
  EXPECT_EQ(listener_.entered, 1);
}

TEST_F(SoundTest, PlaysWhatArrivedSinceTheStartAndThenSilence) {
  G711_InputData("\x2A", 1);
  ASSERT_EQ(G711_StartPlaySound(kTalkFormat), kSoundStarted);
  G711_InputData("\xAA\x55", 2);
  G711_InputData("\xAA", -1);
  G711_InputData(nullptr, 1);
  EXPECT_EQ(Hear(4), (Samples{32256, -8, 0, 0}));
  G711_StopPlay();
  EXPECT_EQ(Hear(1), Samples{});
}

TEST_F(SoundTest, ThePlaybackQueueKeepsOnlyTheNewestSecond) {
  constexpr size_t kSent = 20'001;
  constexpr size_t kSecond = 8000;
  ASSERT_EQ(G711_StartPlaySound(kTalkFormat), kSoundStarted);
  Samples expected;
  for (size_t i = 0; i < kSent; ++i) {
    const auto code = static_cast<uint8_t>(i % 251);
    G711_InputData(&code, 1);
    if (i >= kSent - kSecond) expected.push_back(DecodeALaw(code));
  }
  expected.push_back(0);
  EXPECT_EQ(Hear(kSecond + 1), expected);
}

TEST_F(SoundTest, AllFunctionsMayRaceEachOther) {
  const auto use_everything = [] {
    for (int round = 0; round < 50; ++round) {
      const auto echo = [](const void* data, int length, void*) { G711_InputData(data, length); };
      EXPECT_EQ(StartRecodeSound(kTalkFormat, echo, nullptr), kSoundStarted);
      EXPECT_EQ(G711_StartPlaySound(kTalkFormat), kSoundStarted);
      Speak();
      Hear(kBlockSamples);
      G711_StopRecord();
      G711_StopPlay();
    }
  };
  std::thread threads[] = {std::thread(use_everything), std::thread(use_everything),
                           std::thread(use_everything)};
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(Speak());
}

}  // namespace

std::unique_ptr<SoundStream> SoundStream::OpenInput(InputHandler handler) {
  return FakeStream<InputHandler>::Open(input, std::move(handler));
}

std::unique_ptr<SoundStream> SoundStream::OpenOutput(OutputHandler handler) {
  return FakeStream<OutputHandler>::Open(output, std::move(handler));
}

}  // namespace pellix::audio
