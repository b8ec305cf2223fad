/*
 * Implements SoundStream on PortAudio's default devices. Open builds the object and starts it;
 * from then on PortAudio calls OnBlock, which passes each block to the handler, until the
 * destructor closes the stream.
 */
#include <portaudio.h>

#include <mutex>
#include <utility>

#include "audio/g711_sound_play.h"
#include "audio/sound_stream.h"

namespace pellix::audio {
namespace {

// PortAudio's functions are not thread-safe. Never destroyed: a stop may come during the exit.
std::mutex& port_audio_lock = *new std::mutex;

// Its address is the context given to PortAudio, so the object must not move while the stream is
// open.
class PortAudioStream : public SoundStream {
 public:
  // Exactly one of the handlers is set.
  static std::unique_ptr<SoundStream> Open(InputHandler input, OutputHandler output) {
    auto stream = std::make_unique<PortAudioStream>();
    stream->input_ = std::move(input);
    stream->output_ = std::move(output);
    // On failure the destructor undoes just the steps that succeeded. It takes port_audio_lock
    // itself, so Start must have released it.
    if (!stream->Start()) return nullptr;
    return stream;
  }

  ~PortAudioStream() override {
    const std::lock_guard guard(port_audio_lock);
    // The stream has to be closed before the library is shut down.
    if (stream_) Pa_CloseStream(stream_);
    if (initialized_) Pa_Terminate();
  }

 private:
  bool Start() {
    const std::lock_guard guard(port_audio_lock);
    // Counted by PortAudio. Between talks it is down, so that each finds the current devices.
    initialized_ = Pa_Initialize() == paNoError;
    if (!initialized_) return false;
    // Zero channels leaves that direction out, and OnBlock then gets a null buffer for it.
    const int input_channels = input_ ? kTalkFormat.channels : 0;
    const int output_channels = output_ ? kTalkFormat.channels : 0;
    PaStream* opened = nullptr;
    if (Pa_OpenDefaultStream(&opened, input_channels, output_channels, paInt16,
                             kTalkFormat.samples_per_second, kBlockSamples, &OnBlock,
                             this) != paNoError) {
      return false;
    }
    // Stored before the start, so that the destructor also closes a stream that opened but did not
    // start.
    stream_ = opened;
    return Pa_StartStream(stream_) == paNoError;
  }

  static int OnBlock(const void* input, void* output, unsigned long frames,
                     const PaStreamCallbackTimeInfo* /*time*/, PaStreamCallbackFlags /*flags*/,
                     void* context) {
    const auto* self = static_cast<const PortAudioStream*>(context);
    if (input) self->input_(static_cast<const int16_t*>(input), frames);
    if (output) self->output_(static_cast<int16_t*>(output), frames);
    return paContinue;
  }

  InputHandler input_;
  OutputHandler output_;
  bool initialized_ = false;
  PaStream* stream_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundStream> SoundStream::OpenInput(InputHandler handler) {
  return PortAudioStream::Open(std::move(handler), nullptr);
}

std::unique_ptr<SoundStream> SoundStream::OpenOutput(OutputHandler handler) {
  return PortAudioStream::Open(nullptr, std::move(handler));
}

}  // namespace pellix::audio
