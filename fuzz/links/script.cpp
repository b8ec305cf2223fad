#include "fuzz/links/script.h"

#include <filesystem>

#include "framework/base/file_log.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/line_buffer.h"
#include "fuzz/links/lockstep.h"
#include "fuzz/links/recorder.h"
#include "fuzz/target.h"
#include "pellix/pellix.h"
#include "platform/crash_handler.h"
#include "platform/process.h"
#include "support/transfer_packets.h"

namespace pellix::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr size_t kUploadSize = 4000;
constexpr uint32_t kBurstLength = 33;
constexpr size_t kSegments = 3;
constexpr int kLongestWaitLog2 = 17;
constexpr int kMostWaits = 12;

// Has the lines formatted, with what the peer sent in them, and written nowhere.
class SilentLog final : public INetLog {
 public:
  bool IsEnabled() override { return enabled; }
  void Log(uint32_t, uint32_t, uint32_t, std::string_view) override {}

  bool enabled = false;
};

// What lasts from one input to the next.
struct Stage {
  Stage() {
    Check(Pellix_Initate() == 0, "the library starts");
    // Crashes are for the sanitizer to report.
    platform::RemoveCrashHandler();
    CFileLog::Instance().SetSink(&log);
    for (int level = kLogFatal; level <= kLogTrace; ++level) {
      CFileLog::Instance().SetOutputs(kLibraryLogModule, level, kLogToSink);
    }
  }
  ~Stage() { Pellix_Clear(); }

  Recorder recorder;
  SilentLog log;
  const test::WorkingFolder folder;
  // Outside the working directory, where the peer has no business.
  const std::string upload_path = folder.parent().Write("upload", test::Pattern(kUploadSize));
};

std::vector<test::Packet> InSegments(const test::Packet& packet) {
  if (packet.body.empty() || !packet.ext.empty()) return {packet};
  return test::Segment(packet, packet.body.size() / kSegments + 1);
}

std::string Encode(test::Packet packet, uint8_t flags) {
  std::string bytes;
  for (uint32_t left = flags & kBurst ? kBurstLength : 1; left > 0; --left, ++packet.seq) {
    for (const test::Packet& part : flags& kSegmented ? InSegments(packet) : std::vector{packet}) {
      bytes += test::Encode(part);
    }
  }
  return bytes;
}

class Player {
 public:
  Player(Stage& stage, std::string_view script)
      : stage_(stage),
        recorder_(stage.recorder),
        script_(script),
        application_(stage.upload_path) {}

  void Play() {
    LogIn();
    lockstep::WhileWaiting([this] { return Settle() || PlayStepUnlessCall(); });
    while (!script_.empty()) {
      PlayStep();
      Settle();
    }
    application_.LogOutAll();
    Settle();
  }

 private:
  // It never gives up, so that a slow machine can't change what the script starts from.
  void LogIn() {
    bool answered = false;
    lockstep::WhileWaiting([&] {
      if (!Settle() && recorder_.asker() && !std::exchange(answered, true)) Answer(Input({}));
      return true;
    });
    Check(application_.Make(Call::kLogin) == 0, "a sound login succeeds");
  }

  // Lets both sides take in what is under way. False when nothing was.
  bool Settle() {
    bool moved = lockstep::RunWorker();
    while (recorder_.Receive()) moved = true;
    return moved;
  }

  Input NextStep() const { return Input(script_.substr(0, script_.find(kStepSeparator))); }

  template <class Enum>
  static Enum Choose(Input& step) {
    return static_cast<Enum>(step.Byte() % static_cast<uint8_t>(Enum::kCount));
  }

  bool PlayStepUnlessCall() {
    Input step = NextStep();
    if (script_.empty() || Choose<Action>(step) == Action::kCall) return false;
    PlayStep();
    return true;
  }

  void PlayStep() {
    Input step = NextStep();
    const size_t end = script_.find(kStepSeparator);
    script_.remove_prefix(end == script_.npos ? script_.size() : end + kStepSeparator.size());

    switch (Choose<Action>(step)) {
      case Action::kSend: {
        Recorder::Link& link = ChooseLink(step);
        const uint8_t kind = step.Byte();
        return Send(link, kind, step);
      }
      case Action::kAnswer:
        return Answer(step);
      case Action::kSendBytes: {
        Recorder::Link& link = ChooseLink(step);
        return link.Send(step.Rest());
      }
      case Action::kHangUp:
        return ChooseLink(step).HangUp();
      case Action::kCall:
        application_.Make(Choose<Call>(step));
        return;
      case Action::kCallInCallback:
        return application_.MakeInNextCallback(Choose<Call>(step));
      case Action::kWait:
        return Wait(step);
      case Action::kCount:
        return;
    }
  }

  Recorder::Link& ChooseLink(Input& step) {
    const uint8_t choice = step.Byte();
    if (choice == kNewestLink) return recorder_.links().back();
    if (choice == kAskingLink) return *recorder_.asker();
    return recorder_.links()[(choice - kCommandLink) % recorder_.links().size()];
  }

  void Answer(Input step) {
    Recorder::Link& link = *recorder_.asker();
    Send(link, KindOf(link.request.msg_id + 1), step);
  }

  void Send(Recorder::Link& link, uint8_t kind, Input& step) {
    const uint8_t flags = step.Byte();
    stage_.log.enabled = flags & kLogged;
    uint32_t seq = link.request.seq;
    if (flags & kNextSeq) seq = ++link.data_seq;
    if (flags & kGivenSeq) seq = static_cast<uint32_t>(step.Number());

    Input no_edits({});
    test::Packet packet = MakePacket(kind, flags & kRawBody ? no_edits : step);
    if (flags & kRawBody) {
      packet.ext = step.Text();
      packet.body = step.Rest();
    }
    if (flags & kLarge && !(flags & kBurst)) packet.body.resize(CLineBuffer::kInitialCapacity);

    packet.seq = seq;
    const std::string bytes = Encode(std::move(packet), flags);
    const size_t first_write = flags & kSplit ? bytes.size() / 2 : bytes.size();
    link.Send(bytes.substr(0, first_write));
    if (first_write == bytes.size()) return;
    Settle();
    link.Send(bytes.substr(first_write));
  }

  void Wait(Input& step) {
    const std::chrono::milliseconds time(1 << step.Byte() % (kLongestWaitLog2 + 1));
    for (int left = step.Byte() % kMostWaits; left >= 0; --left) {
      lockstep::AdvanceClock(time);
      Settle();
    }
  }

  Stage& stage_;
  Recorder& recorder_;
  std::string_view script_;  // What is left of it.
  Application application_;
};

void CheckAndClearFiles(const Stage& stage) {
  const auto outside = fs::directory_iterator(stage.folder.parent().path());
  Check(std::distance(begin(outside), end(outside)) == 2 &&
            fs::file_size(stage.upload_path) == kUploadSize,
        "the peer writes only inside the working directory");
  for (const fs::directory_entry& file : fs::directory_iterator(".")) {
    const std::string own_prefix = "./.pellix-" + std::to_string(platform::ProcessId());
    Check(file.path().string().rfind(own_prefix, 0) != 0, "an unfinished upload leaves no file");
    fs::remove(file);
  }
}

}  // namespace

void RunScript(std::string_view script) {
  static Stage stage;
  stage.log.enabled = false;
  lockstep::StartNewEra();
  Player(stage, script).Play();

  Check(CConnMgr::Instance().GetAll().empty(), "the logout closes every connection");
  stage.recorder.Reset();
  CheckAndClearFiles(stage);
}

}  // namespace pellix::fuzz
