// The microphone and the speaker, through the talk-audio library. There is one of each for the
// whole process, and the newest talk has them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string_view>
#include <vector>

#include "audio/g711_sound_play.h"
#include "framework/base/singleton.h"
#include "sdk/session/data_link_data.h"

namespace pellix {

// Any thread, the audio library's own included.
class TalkAudio : public ISingleton<TalkAudio> {
 public:
  // Loads the library unless it is loaded. If it is missing, Start fails.
  void Load();

  // 0, ERR_TALK_RECORD_FAILED or ERR_TALK_PLAY_FAILED; after a failure nothing is left running.
  int Start(IConnection& talk);
  // Does nothing for a talk that does not have the speaker.
  void Play(const CDataLinkData& talk, std::string_view audio);

  // These silence the talk whose audio they stop, and leave any other talk's alone. They return the
  // named talks that are in a capture callback, which can outlast both the audio and the link.
  std::vector<LinkRef> Stop(uint32_t talk_id);
  std::vector<LinkRef> StopForLogin(uint32_t login_id);
  void StopAll();
  // Does nothing while a talk has them.
  void StopDevices();
  bool IsInCaptureCallback() const;

 private:
  struct Library {
    decltype(&StartRecodeSound) start_record;
    decltype(&G711_StopRecord) stop_record;
    decltype(&G711_StartPlaySound) start_play;
    decltype(&G711_InputData) input;
    decltype(&G711_StopPlay) stop_play;
  };

  // The context is the talk's id and not its connection, so a late block can reach nothing else.
  static void OnCaptureAudio(const void* data, int length, void* context);
  static void SendCaptured(IConnection& talk, const void* data, int length);
  static void StopBeforeLibraryEnds();

  std::optional<Library> GetLibrary() const;
  ConnectionRef GetOwner() const;
  ConnectionRef ExchangeOwner(ConnectionRef owner);
  std::vector<LinkRef> StopIf(const std::function<bool(uint32_t talk_id)>& matches);
  // Under the device lock.
  void CallStops(const Library& library, bool playing = true);

  mutable CCritSec state_lock_;
  std::optional<Library> library_;
  ConnectionRef owner_;
  std::list<ConnectionRef> capturing_;  // An entry for each capture callback in progress.

  // Held across the library's starts and stops. The stop waits for the capture callback, which may
  // itself be stopping the talk, so nobody waits for this lock while a stop is in progress.
  CCritSec device_lock_;
  std::atomic<bool> stopping_{false};
  bool running_ = false;
};

}  // namespace pellix
