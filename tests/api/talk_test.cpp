// Two-way talk, with the test in the place of microphone and speaker.

#include <future>

#include "api/audio_double.h"
#include "api/in_new_process.h"
#include "api/stream_fixture.h"

namespace pellix::test {
namespace {

// Takes the place of the sound device for as long as it lives. Tests speak into it through
// microphone() and read what the library played from played().
class FakeAudio final : public AudioDevice {
 public:
  using Microphone = std::function<void(const std::string& block)>;

  FakeAudio() { SetAudioDevice(this); }
  ~FakeAudio() { SetAudioDevice(nullptr); }

  // Feeds the capture that was started last, whether or not it has been stopped since.
  Microphone microphone() const {
    const std::lock_guard lock(mutex_);
    return microphone_;
  }
  Bodies played() const {
    const std::lock_guard lock(mutex_);
    return played_;
  }
  // Not the opposite of off(): with just one half running, both are false.
  bool on() const { return recording_ && playing_; }
  bool off() const { return !recording_ && !playing_; }

  std::atomic<int> record_result{kSoundStarted};
  std::atomic<int> play_result{kSoundStarted};
  std::atomic<int> starts{0};

 private:
  static void ExpectTalkFormat(const WaveFormat& format) {
    // Compares the raw bytes, which checks the layout as well as the values: 18 bytes without
    // padding. At 8000 samples a second of 2 bytes each, the rate is 16000 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&format), sizeof format),
              LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(8000) + LittleEndian(16000) +
                  LittleEndian(2, 2) + LittleEndian(16, 2) + LittleEndian(0, 2));
  }

  int StartRecord(WaveFormat format, CaptureCallback captured, void* context) override {
    ExpectTalkFormat(format);
    const std::lock_guard lock(mutex_);
    // Holds its own copy of callback and context, so a microphone taken earlier goes on feeding
    // the talk it belonged to after a newer capture has started.
    microphone_ = [=](const std::string& block) { captured(block.data(), block.size(), context); };
    // Recording and playing both count, so a talk that starts fully adds two.
    ++starts;
    recording_ = record_result == kSoundStarted;
    return record_result;
  }
  int StartPlay(WaveFormat format) override {
    ExpectTalkFormat(format);
    ++starts;
    playing_ = play_result == kSoundStarted;
    return play_result;
  }
  void Play(const void* data, int length) override {
    const std::lock_guard lock(mutex_);
    played_.emplace_back(static_cast<const char*>(data), length);
  }
  // Leaves microphone_ in place, so that a test can still feed a block after the stop.
  void StopRecord() override { recording_ = false; }
  void StopPlay() override { playing_ = false; }

  mutable std::mutex mutex_;
  Microphone microphone_;
  Bodies played_;
  std::atomic<bool> recording_{false};
  std::atomic<bool> playing_{false};
};

class TalkTest : public StreamFixture {
 protected:
  FakeAudio audio_;
};

TEST_F(TalkTest, AudioFlowsBothWaysUntilTheStop) {
  for (const bool udp : {false, true}) {
    recorder_.UseUdpDataLinks(udp);
    Sink sink;
    const Stream talk = Start(kTalk, sink, login_id_);
    ASSERT_TRUE(audio_.on());

    for (uint32_t seq = 1; seq <= 2; ++seq) {
      audio_.microphone()(Pattern(160, seq));
      const Request up = recorder_.Take(DATA_NET_TALK_UP);
      EXPECT_EQ(up.link, talk.link);
      // Blocks going up carry the stream's id and are numbered from 1, afresh for each talk.
      EXPECT_EQ(Encode(up),
                Encode({20156, static_cast<uint32_t>(talk.id), seq, Pattern(160, seq)}));
    }
    talk.Send(1, "down");
    EXPECT_EQ(sink.WaitFor(3), (Bodies{Pattern(160, 1), Pattern(160, 2), "down"}));
    // Captured blocks come with flag 0, received ones with the user's flag cut to a byte: 0x1FF
    // becomes 0xFF.
    EXPECT_EQ(sink.flags(), (std::vector{0, 0, 0xFF}));
    EXPECT_EQ(sink.calls().front().link_id, talk.id);

    EXPECT_EQ(Pellix_TalkStop(talk.id), PELLIX_OK);
    EXPECT_TRUE(audio_.off());
  }
  // One "down" for each transport; what the microphone captured is not played back.
  EXPECT_EQ(audio_.played(), (Bodies{"down", "down"}));
}

TEST_F(TalkTest, AStopSucceedsWhateverTheRecorderMakesOfIt) {
  recorder_.Refuse(REQ_STOP_NET_TALK, kRefusal);
  EXPECT_EQ(Pellix_TalkStop(Start(kTalk).id), PELLIX_OK);

  recorder_.Ignore(REQ_STOP_NET_TALK);
  const Stream talk = Start(kTalk);
  {
    const ShortTimeout short_timeout;
    // Without an answer from the recorder the stop still succeeds once the shortened timeout is
    // over, and it closes the link and the audio by itself.
    EXPECT_EQ(Pellix_TalkStop(talk.id), PELLIX_OK);
  }
  EXPECT_EQ(static_cast<int>(recorder_.Received(REQ_STOP_NET_TALK).back().link_id),
            talk.link->server_link_id());
  EXPECT_TRUE(talk.link->WaitClosed());
  EXPECT_TRUE(audio_.off());
  EXPECT_EQ(Pellix_TalkStop(talk.id), PELLIX_ERR_NO_CONNECTION);
  ExpectCommandLinkAsBefore();
}

TEST_F(TalkTest, TheChannelChoosesBetweenCameraAndRecorder) {
  // The border lies between 65536, which still goes to a camera, and 65537, which goes to the
  // recorder. The channel itself is sent unchanged in each case.
  for (const auto& [channel, to_camera] : {std::pair{0u, 1}, {65536u, 1}, {65537u, 0}}) {
    int id = 0;
    ASSERT_EQ(Pellix_TalkStart(login_id_, channel, 0, nullptr, &sink_, &id), PELLIX_OK);
    NvrMsg::ReqStartNetTalk expected;
    expected.set_talk_to_ipc(to_camera);
    expected.set_chid(channel);
    *expected.mutable_user_info() = Credentials();
    EXPECT_EQ(recorder_.Take(REQ_START_NET_TALK).body, expected.SerializeAsString());
    audio_.microphone()("needs no callback");
    recorder_.Take(DATA_NET_TALK_UP);
  }
}

TEST_F(TalkTest, ARejectedTalkLeavesTheMicrophoneAlone) {
  int id = 0;
  EXPECT_EQ(Pellix_TalkStart(login_id_, 0, 0, Sink::OnTalk, nullptr, &id), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(kTalk.start(login_id_, sink_, nullptr), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(FailedStart(kTalk, 0), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(FailedStart(kTalk, login_id_ + 1), PELLIX_ERR_NO_CONNECTION);
  // The fifth character decides: "1111" has none and "111101" has a 0 there, so both fail before
  // any request. "00001" passes and gets as far as the recorder's refusal.
  EXPECT_EQ(FailedStart(kTalk, LoginWithRights({"1111"})), PELLIX_ERR_NO_RIGHT);
  EXPECT_EQ(FailedStart(kTalk, LoginWithRights({"111101"})), PELLIX_ERR_NO_RIGHT);
  recorder_.Refuse(REQ_START_NET_TALK, kRefusal);
  EXPECT_EQ(FailedStart(kTalk, LoginWithRights({"00001"})), kRefusal);
  EXPECT_TRUE(recorder_.Take(REQ_START_NET_TALK).link->WaitClosed());
  EXPECT_EQ(audio_.starts, 0);
}

TEST_F(TalkTest, AudioThatDoesNotStartClosesTheTalk) {
  recorder_.On(REQ_START_NET_TALK, [](const Request& start) {
    start.Reply(StartAck(start));
    // Arrives while the audio is still being started; as that fails, the sink must not see it.
    start.link->Send(DATA_NET_TALK_DOWN, 1, "unwanted");
  });
  for (const auto& [half, result] :
       {std::pair{&audio_.record_result, PELLIX_ERR_TALK_RECORD_FAILED},
        {&audio_.play_result, PELLIX_ERR_TALK_PLAY_FAILED}}) {
    *half = kSoundFailed;
    EXPECT_EQ(FailedStart(kTalk, login_id_), result);
    *half = kSoundStarted;
    // Also covers the half that may have started before the other failed.
    EXPECT_TRUE(audio_.off());
    const LinkPtr link = recorder_.Take(REQ_START_NET_TALK).link;
    // The recorder had already accepted the talk, so it must be told of the end, under its own
    // link id.
    EXPECT_EQ(static_cast<int>(recorder_.Take(REQ_STOP_NET_TALK).link_id), link->server_link_id());
    EXPECT_TRUE(link->WaitClosed());
  }
  ExpectCommandLinkAsBefore();
  EXPECT_EQ(sink_.bodies(), Bodies{});
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(TalkTest, TheAudioStopsWithTheLogin) {
  Start(kTalk);
  // Another login comes and goes first, which must not touch the audio of this one.
  Pellix_Logout(Login("guest"));
  EXPECT_TRUE(audio_.on());
  Pellix_Logout(login_id_);
  EXPECT_TRUE(audio_.off());

  const int lost = Login();
  Start(kTalk, sink_, lost);
  recorder_.Link(lost)->HangUp();
  ASSERT_TRUE(WaitForStatus(PELLIX_STATUS_NVR_DISCONNECTED, lost));
  Pellix_Logout(lost);
  EXPECT_TRUE(WaitUntil([&] { return audio_.off(); }));
}

TEST_F(TalkTest, EachBlockThatALostLinkCannotSendIsReportedUntilTheStop) {
  const Stream lost = Start(kTalk);
  const FakeAudio::Microphone microphone = audio_.microphone();
  lost.link->HangUp();
  ASSERT_TRUE(WaitForStatus(PELLIX_STATUS_TALK_SEND_FAILED, lost.id));
  microphone("unsent");
  Pellix_TalkStop(lost.id);
  microphone("too late");
  // One report comes from the loss of the link and one from the block that could not be sent; the
  // block after the stop adds none. The callback still gets the unsent block.
  EXPECT_EQ(statuses(), Statuses(2, {PELLIX_STATUS_TALK_SEND_FAILED, lost.id}));
  EXPECT_EQ(sink_.bodies(), Bodies{"unsent"});
}

TEST_F(TalkTest, ACaptureThatOutlivesItsTalkReachesNoOtherLink) {
  const Stream lost = Start(kTalk);
  const FakeAudio::Microphone stale = audio_.microphone();
  lost.link->HangUp();
  ASSERT_TRUE(WaitForStatus(PELLIX_STATUS_TALK_SEND_FAILED, lost.id));
  Pellix_TalkStop(lost.id);
  EXPECT_TRUE(WaitUntil([&] { return audio_.off(); }));

  Start(kTalk);
  // Fed while a new talk is running, when a capture tied to the device instead of to its own talk
  // would send this block over the new link.
  stale("stale");
  audio_.microphone()("fresh");
  EXPECT_EQ(recorder_.Take(DATA_NET_TALK_UP).body, "fresh");
  EXPECT_EQ(sink_.bodies(), Bodies{"fresh"});
}

TEST_F(TalkTest, TheNewestTalkOwnsTheAudio) {
  const Stream older = Start(kTalk);
  const Stream newer = Start(kTalk);
  EXPECT_EQ(Pellix_TalkStop(0), PELLIX_ERR_NO_CONNECTION);
  // The older talk no longer owns the audio, so its stop must leave the device running for the
  // newer one.
  EXPECT_EQ(Pellix_TalkStop(older.id), PELLIX_OK);
  EXPECT_TRUE(audio_.on());
  audio_.microphone()("block");
  EXPECT_EQ(recorder_.Take(DATA_NET_TALK_UP).link, newer.link);
}

TEST_F(TalkTest, TheCaptureCallbackMayStopTheTalk) {
  sink_.in_data_callback = [](int talk_id) { EXPECT_EQ(Pellix_TalkStop(talk_id), PELLIX_OK); };
  const Stream talk = Start(kTalk);
  // Runs the callback on this thread, inside the capture call. The stop in it must not wait for
  // that capture to end, or it would wait for itself.
  audio_.microphone()("last");
  EXPECT_TRUE(audio_.off());
  EXPECT_TRUE(talk.link->WaitClosed());
}

TEST_F(TalkTest, NoCaptureCallbackRunsOnceTheStopHasReturned) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> stopped{false};
    Sink sink;
    // `stopped` is set after the stop has returned, so a callback that begins later fails here.
    sink.in_data_callback = [&](int) { EXPECT_FALSE(stopped); };
    const Stream talk = Start(kTalk, sink, login_id_);
    std::thread audio_thread([&, microphone = audio_.microphone()] {
      for (; !stopped; std::this_thread::yield()) microphone("block");
    });
    // Makes sure that the audio thread is already delivering when the stop begins.
    sink.WaitFor(1);
    EXPECT_EQ(Pellix_TalkStop(talk.id), PELLIX_OK);
    stopped = true;
    // The thread uses `stopped` and the sink, so it must end before they go out of scope.
    audio_thread.join();
  }
}

TEST_F(TalkTest, AStopWaitsForACaptureCallbackThatOutlastsLinkAndAudio) {
  for (const bool log_out : {false, true}) {
    std::promise<void> let_go;
    Sink sink;
    // A std::function must be copyable and a plain future is not, hence the shared one.
    sink.in_data_callback = [gone = let_go.get_future().share()](int) { gone.wait(); };
    const int login = Login("guest");
    const Stream lost = Start(kTalk, sink, login);
    const auto capture = std::async(std::launch::async, audio_.microphone(), "block");
    sink.WaitFor(1);
    lost.link->HangUp();
    EXPECT_TRUE(WaitForStatus(PELLIX_STATUS_TALK_SEND_FAILED, lost.id));
    // A newer talk takes over the audio. The old one now has neither link nor device, yet its
    // callback is still running, and the stop must wait for that.
    Start(kTalk);

    const auto stop = std::async(std::launch::async, [&] {
      return log_out ? Pellix_Logout(login) : Pellix_TalkStop(lost.id);
    });
    // A slow machine can only hide a stop that does not wait.
    EXPECT_EQ(stop.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
    // Must come before the end of the round: the futures of both tasks wait in their destructors,
    // and neither task can finish while the callback is held.
    let_go.set_value();
  }
}

TEST_F(TalkTest, SetVolumeOnlyChecksItsId) {
  EXPECT_EQ(Pellix_SetVolume(0, 5), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Pellix_SetVolume(1, 0), PELLIX_OK);
}

TEST(TalkLifetimeTest, ClearStopsTheAudio) {
  // Pellix_Clear() ends the library for the whole process, where the other tests rely on its
  // having been started once.
  InNewProcess([] {
    FakeAudio audio;
    TestRecorder recorder;
    Sink sink;
    StartLibraryOnce();
    int talk_id = 0;
    EXPECT_EQ(kTalk.start(LogInTo(recorder), sink, &talk_id), PELLIX_OK);
    ASSERT_TRUE(audio.on());
    Pellix_Clear();
    EXPECT_TRUE(audio.off());
    // The capture outlives the library here, and its block must not reach the sink any more.
    audio.microphone()("too late");
    EXPECT_EQ(sink.bodies(), Bodies{});
  });
}

}  // namespace
}  // namespace pellix::test
