/*
 * Lends the one microphone and speaker to the newest talk: captured blocks go out on its
 * connection, and its incoming audio goes to the speaker. Start needs the library that Load has
 * found. state_lock_ guards the library table, the owner and the captures in progress, and is held
 * briefly; device_lock_ spans the starts and stops of the devices. A stop first takes the owner
 * away and shuts its gate, and then stops the devices, so a capture that begins in between finds
 * no owner.
 */
#include "sdk/streams/talk_audio.h"

#include <chrono>
#include <thread>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/base/scope_exit.h"
#include "platform/process.h"
#include "platform/shared_library.h"
#include "protocol/message_ids.h"
#include "sdk/session/nvr_dev_mgr.h"

namespace pellix {
namespace {

constexpr unsigned char kCapturedFlag = 0;

// The type comes from the field that is filled, so nothing checks that the name belongs to it.
template <class Function>
bool Find(const platform::SharedLibrary& library, const char* name, Function*& function) {
  function = library.Find<Function>(name);
  return function != nullptr;
}

}  // namespace

void TalkAudio::Load() {
  if (GetLibrary()) return;
  const auto file = platform::SharedLibrary::Load("G711SoundPlay");
  // Filled locally and published only when all five functions are found, so other threads see a
  // complete table or none.
  Library library{};
  if (file && Find(file, "StartRecodeSound", library.start_record) &&
      Find(file, "G711_StopRecord", library.stop_record) &&
      Find(file, "G711_StartPlaySound", library.start_play) &&
      Find(file, "G711_InputData", library.input) &&
      Find(file, "G711_StopPlay", library.stop_play)) {
    const CAutoCritSec guard(state_lock_);
    library_ = library;
  }
}

int TalkAudio::Start(IConnection& talk) {
  const std::optional<Library> library = GetLibrary();
  const CAutoCritSec guard(device_lock_);
  // The earlier talk loses the devices, but its gate stays open and its link is left alone.
  ExchangeOwner(nullptr);
  // running_ is set only after a start that had the library, and library_ is not cleared
  // afterwards, so it can be dereferenced here.
  if (running_) CallStops(*library);

  // Set before recording starts, because OnCaptureAudio drops blocks whose talk is not the owner,
  // and the first may come before start_record returns.
  ExchangeOwner(RefPtr(&talk));
  void* const context = reinterpret_cast<void*>(uintptr_t{talk.GetLinkId()});
  if (!library || library->start_record(kTalkFormat, OnCaptureAudio, context) != kSoundStarted) {
    LOG_ERROR("StartRecodeSound failed");
    ExchangeOwner(nullptr);
    return ERR_TALK_RECORD_FAILED;
  }
  if (library->start_play(kTalkFormat) != kSoundStarted) {
    LOG_ERROR("G711_StartPlaySound failed");
    ExchangeOwner(nullptr);
    // The speaker never started, so only the recording is stopped.
    CallStops(*library, /*playing=*/false);
    return ERR_TALK_PLAY_FAILED;
  }
  running_ = true;
  StopBeforeLibraryEnds();
  return 0;
}

// When the process exits during a talk, the audio library's static objects go before ours, since
// they were made later. This one is younger still, so it can stop the audio while they exist.
void TalkAudio::StopBeforeLibraryEnds() {
  static const struct Stopper {
    // A forked child inherits this object; the stored id keeps its exit from stopping audio that
    // belongs to the parent.
    const uint32_t process = platform::ProcessId();
    ~Stopper() {
      if (platform::CanJoinThreadsAtUnload() && process == platform::ProcessId()) {
        Instance().StopAll();
      }
    }
  } stopper;
}

void TalkAudio::Play(const CDataLinkData& talk, std::string_view audio) {
  // The library is fed outside both locks, so slow playback does not hold up a capture or a stop.
  const ConnectionRef owner = GetOwner();
  if (owner && LinkOf(*owner) == &talk) {
    GetLibrary()->input(audio.data(), static_cast<int>(audio.size()));
  }
}

std::vector<LinkRef> TalkAudio::Stop(uint32_t talk_id) {
  return StopIf([talk_id](uint32_t id) { return id == talk_id; });
}

std::vector<LinkRef> TalkAudio::StopForLogin(uint32_t login_id) {
  return StopIf([login_id](uint32_t id) { return LoginIdOf(id) == login_id; });
}

void TalkAudio::StopAll() {
  StopIf([](uint32_t) { return true; });
}

bool TalkAudio::IsInCaptureCallback() const {
  const CAutoCritSec guard(state_lock_);
  return !capturing_.empty();
}

std::vector<LinkRef> TalkAudio::StopIf(const std::function<bool(uint32_t)>& matches) {
  std::vector<LinkRef> in_callback;
  ConnectionRef stopped;
  {
    // Captures and owner are examined in one locked step, and OnCaptureAudio tests the owner and
    // joins the list under the same lock, so no capture slips between. A talk that has lost the
    // devices can still be in the list.
    const CAutoCritSec guard(state_lock_);
    for (const ConnectionRef& talk : capturing_) {
      if (matches(talk->GetLinkId())) in_callback.emplace_back(LinkOf(*talk));
    }
    if (owner_ && matches(owner_->GetLinkId())) std::swap(stopped, owner_);
  }
  for (const LinkRef& talk : in_callback) talk->gate().Shut();
  if (stopped) {
    LinkOf(*stopped)->gate().Shut();
    StopDevices();
  }
  return in_callback;
}

void TalkAudio::StopDevices() {
  std::unique_lock guard(device_lock_, std::defer_lock);
  while (!guard.try_lock()) {
    // Waiting now could block the very callback that the running stop waits for. A start holds the
    // lock without this flag, so then the loop tries again each millisecond.
    if (stopping_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A newer talk may have taken over meanwhile.
  if (const auto library = GetLibrary(); library && !GetOwner()) CallStops(*library);
}

void TalkAudio::CallStops(const Library& library, bool playing) {
  // Raised before the first library call, since that call may already wait for a capture callback.
  stopping_ = true;
  library.stop_record();
  if (playing) library.stop_play();
  running_ = false;
  stopping_ = false;
}

void TalkAudio::OnCaptureAudio(const void* data, int length, void* context) try {
  TalkAudio& self = Instance();
  const auto talk_id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
  std::unique_lock guard(self.state_lock_);
  if (!self.owner_ || self.owner_->GetLinkId() != talk_id || !data || length < 0) return;
  const auto talk = self.capturing_.insert(self.capturing_.end(), self.owner_);
  // Released before sending, because a callback may stop the talk on this same thread, and that
  // takes state_lock_. The list iterator stays valid while other entries come and go.
  guard.unlock();
  const ScopeExit done([&] {
    guard.lock();
    self.capturing_.erase(talk);
  });
  SendCaptured(**talk, data, length);
} catch (...) {
  // The audio library is plain C.
  LOG_FATAL("capture excepted");
}

void TalkAudio::SendCaptured(IConnection& talk, const void* data, int length) {
  CDataLinkData& link = *LinkOf(talk);
  const CallbackGate::Pass pass(link.gate());
  if (!pass) return;

  // OnCaptureAudio has refused negative lengths, which this cast would turn into huge sizes.
  const std::string_view audio(static_cast<const char*>(data), static_cast<size_t>(length));
  // A stop shuts the gate before it closes the link, and that is no failure to report.
  if (!talk.SendMsg(DATA_NET_TALK_UP, audio, link.NextTalkSeq()) &&
      CallbackGate::Pass(link.gate())) {
    CNvrDevMgr::Get().NotifyStatus(PELLIX_STATUS_TALK_SEND_FAILED, link.GetId());
  }
  // The status callback may have stopped the talk.
  if (const CallbackGate::Pass again(link.gate()); again && again->talk) {
    again->talk(static_cast<int>(link.GetId()), data, length, kCapturedFlag, again->user_data);
  }
}

std::optional<TalkAudio::Library> TalkAudio::GetLibrary() const {
  const CAutoCritSec guard(state_lock_);
  return library_;
}

ConnectionRef TalkAudio::GetOwner() const {
  const CAutoCritSec guard(state_lock_);
  return owner_;
}

// The former owner is handed out, so a last reference to it is dropped after the lock is released.
ConnectionRef TalkAudio::ExchangeOwner(ConnectionRef owner) {
  const CAutoCritSec guard(state_lock_);
  return std::exchange(owner_, std::move(owner));
}

}  // namespace pellix
