// Playback and download: the end, the position, seeking and controls.

#include <future>

#include "api/stream_fixture.h"

namespace pellix::test {
namespace {

constexpr char kPauseJson[] = R"({"code":1,"param1":7})";
constexpr int64_t kHigh = int64_t{1} << 32;

class PlaybackTest : public StreamFixture {
 protected:
  // The next request of that id is a control of this stream, sent on the command link.
  void ExpectControl(int msg_id, int link_id, const std::string& fields) {
    const Request control = recorder_.Take(msg_id);
    EXPECT_EQ(control.link, recorder_.Link(login_id_));
    EXPECT_EQ(static_cast<int>(control.link_id), recorder_.Link(link_id)->server_link_id());
    EXPECT_EQ(control.As<NvrMsg::ReqControlMsg>().ShortDebugString(), fields);
  }

  void ReportTotalSize() {
    recorder_.On(REQ_START_PLAYBACK_BY_TIME, [](const Request& start) {
      NvrMsg::AckMsg ack = StartAck(start);
      ack.set_result_data(0x80000005);
      ack.set_result_data2(1);
      start.Reply(ack);
    });
  }
  static constexpr uint64_t kTotalSize = kHigh + 0x80000005;
};

TEST_F(PlaybackTest, TheStartsCarryTheRequestAndTheLoginsCredentials) {
  NvrMsg::ReqStartPlaybackStreamFile by_file;
  by_file.set_disk_no(1);
  by_file.set_partition_no(2);
  by_file.set_file_id(5'000'000'000);
  *by_file.mutable_user_info() = Credentials();
  Start(kFilePlayback);
  EXPECT_EQ(recorder_.Take(REQ_START_PLAYBACK_BY_FILE).body, by_file.SerializeAsString());

  NvrMsg::ReqStartPlaybackStreamTime by_time;
  by_time.set_chid(2);
  by_time.set_stream_type(1);
  by_time.set_start_time(100);
  by_time.set_end_time(200);
  *by_time.mutable_user_info() = Credentials();
  ReportTotalSize();
  uint64_t size = 0;
  int id = 0;
  EXPECT_EQ(
      Pellix_PlayBackStartByTime(login_id_, kTimeJson, nullptr, nullptr, 0, 0, nullptr, &size, &id),
      PELLIX_OK);
  EXPECT_EQ(recorder_.Take(REQ_START_PLAYBACK_BY_TIME).body, by_time.SerializeAsString());
  EXPECT_EQ(size, kTotalSize);
}

TEST_F(PlaybackTest, BadArgumentsOpenNothing) {
  const auto expect_all = [&](int result, int login, const char* file, const char* time, int* id) {
    EXPECT_EQ(Pellix_PlayBackStartByFile(login, file, {}, {}, 0, 0, {}, id), result);
    EXPECT_EQ(Pellix_PlayBackStartByTime(login, time, {}, {}, 0, 0, {}, {}, id), result);
    EXPECT_EQ(Pellix_DownloadStart(login, file, {}, {}, 0, {}, 0, id), result);
    EXPECT_EQ(Pellix_DownloadStartByTime(login, time, {}, {}, 0, {}, 0, {}, id), result);
  };
  int id = kUntouched;
  expect_all(PELLIX_ERR_INVALID_ARG, 0, kFileJson, kTimeJson, &id);
  expect_all(PELLIX_ERR_INVALID_ARG, login_id_, nullptr, nullptr, &id);
  expect_all(PELLIX_ERR_INVALID_ARG, login_id_, kFileJson, kTimeJson, nullptr);
  expect_all(PELLIX_ERR_JSON_CONVERT, login_id_, kTimeJson, kFileJson, &id);
  expect_all(PELLIX_ERR_NO_CONNECTION, login_id_ + 1, kFileJson, kTimeJson, &id);
  const std::string others(23, '1');
  expect_all(PELLIX_ERR_NO_RIGHT, LoginWithRights({others}), kFileJson, kTimeJson, &id);
  expect_all(PELLIX_ERR_NO_RIGHT, LoginWithRights({others + "01"}), kFileJson, kTimeJson, &id);
  EXPECT_EQ(id, kUntouched);
  EXPECT_EQ(recorder_.Received(REQ_TCP_DATA_LINK).size(), 0u);

  Start(kFilePlayback, sink_, LoginWithRights({std::string(23, '0') + "1"}));
}

TEST_F(PlaybackTest, TheEndFollowsTheLastDataAndIsReportedOnce) {
  for (const bool udp : {false, true}) {
    recorder_.UseUdpDataLinks(udp);
    Sink sink;
    Bodies before_the_end;
    sink.in_end_callback = [&](int) { before_the_end = sink.bodies(); };
    const Stream stream = Start(kFilePlayback, sink, login_id_);
    // On UDP the gap keeps the second packet held when the end arrives.
    const Packet end{NOTIFY_PLAYBACK_END};
    stream.SendTogether({stream.Data(1, "a"), stream.Data(3, "c"), end, end, stream.Data(4, "d")});

    ASSERT_TRUE(WaitForStatus(PELLIX_STATUS_PLAYBACK_LINK_CLOSED, stream.id));
    EXPECT_EQ(before_the_end, (Bodies{"a", "c"}));
    EXPECT_EQ(sink.flags(), (std::vector{1, 1}));
    EXPECT_EQ(Pellix_PlayBackStop(stream.id), PELLIX_ERR_NO_CONNECTION);
    EXPECT_EQ(sink.ends(), 1);
  }
}

TEST_F(PlaybackTest, HeldDataIsDeliveredWhenTheLinkClosesWithoutAnEnd) {
  recorder_.UseUdpDataLinks();
  Bodies before_the_end;
  sink_.in_end_callback = [&](int) { before_the_end = sink_.bodies(); };
  const Stream stream = Start(kFilePlayback);
  stream.SendTogether({stream.Data(2, "held"), {ACK_STOP_DATA_LINK}});
  ASSERT_TRUE(WaitForStatus(PELLIX_STATUS_PLAYBACK_LINK_CLOSED, stream.id));
  EXPECT_EQ(before_the_end, Bodies{"held"});
}

TEST_F(PlaybackTest, TheEndCallbackMayStopTheStream) {
  std::atomic<int> result{kUntouched};
  sink_.in_end_callback = [&](int link_id) { result = Pellix_PlayBackStop(link_id); };
  const Stream stream = Start(kFilePlayback);
  stream.link->Send(NOTIFY_PLAYBACK_END, 0);
  ASSERT_TRUE(WaitUntil([&] { return result != kUntouched; }));
  EXPECT_EQ(result, PELLIX_OK);
  EXPECT_TRUE(stream.link->WaitClosed());
  EXPECT_EQ(sink_.ends(), 1);
}

TEST_F(PlaybackTest, AnUnansweredStopStillEndsTheStream) {
  const Stream stream = Start(kFilePlayback);
  recorder_.Ignore(REQ_STOP_PLAYBACK);
  {
    const ShortTimeout short_timeout;
    EXPECT_EQ(Pellix_PlayBackStop(stream.id), PELLIX_ERR_WAIT_TIMEOUT);
  }
  EXPECT_TRUE(stream.link->WaitClosed());
  EXPECT_TRUE(WaitUntil([&] { return sink_.ends() == 1; }));
  ExpectCommandLinkAsBefore();
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(PlaybackTest, ThePositionCountsBytesFromTheLastFileSeek) {
  const Stream stream = Start(kFilePlayback);
  stream.Send(1, "12345");
  sink_.WaitFor(1);
  EXPECT_EQ(Pellix_PlayBackGetPos(stream.id), 5);

  EXPECT_EQ(Pellix_SetFilePlayBackPos(stream.id, 0x80000000, 1), PELLIX_OK);
  ExpectControl(20106, stream.id, "code: 3 param2: 6442450944");
  EXPECT_EQ(Pellix_PlayBackGetPos(stream.id), kHigh + 0x80000000);

  EXPECT_EQ(Pellix_SetTimePlayBackPos(stream.id, 7, 2), PELLIX_OK);
  ExpectControl(20108, stream.id, "code: 4 param2: 8589934599");
  EXPECT_EQ(Pellix_PlayBackCtrl(stream.id, kPauseJson), PELLIX_OK);
  ExpectControl(20110, stream.id, "code: 1 param1: 7");
  stream.Send(2, "678");
  sink_.WaitFor(2);
  EXPECT_EQ(Pellix_DownloadGetPos(stream.id), kHigh + 0x80000003);
  ExpectCommandLinkAsBefore();

  Pellix_PlayBackStop(stream.id);
  EXPECT_EQ(Pellix_PlayBackGetPos(stream.id), 0);
}

TEST_F(PlaybackTest, ASeekDropsWholePacketsAndOnlyUntilTheAnswer) {
  const std::pair<int, decltype(&Pellix_SetFilePlayBackPos)> kSeeks[] = {
      {REQ_SET_PLAYBACK_FILE_POS, Pellix_SetFilePlayBackPos},
      {REQ_SET_PLAYBACK_TIME_POS, Pellix_SetTimePlayBackPos}};
  const Stream stream = Start(kFilePlayback);
  Bodies expected;
  for (const auto& [msg_id, seek] : kSeeks) {
    // Its second half looks like a packet, which a parser that lost its place would deliver.
    const std::string decoy = Encode(stream.Data(0, "spliced"));
    const std::string straddling = Encode(stream.Data(0, Pattern(1000) + decoy));
    const size_t half = straddling.size() - decoy.size();
    stream.link->SendBytes(straddling.substr(0, half));

    recorder_.Ignore(msg_id);
    auto seeking = std::async(std::launch::async, seek, stream.id, 1000, 0);
    const Request request = recorder_.Take(msg_id);
    stream.link->SendBytes(straddling.substr(half));
    stream.Send(0, "in flight");
    AwaitHandled(stream);
    stream.link->SendBytes(straddling.substr(0, half));
    request.ReplyResult(0);
    EXPECT_EQ(seeking.get(), PELLIX_OK);

    stream.link->SendBytes(straddling.substr(half));
    stream.Send(0, "after");
    expected.insert(expected.end(), {Pattern(1000) + decoy, "after"});
    EXPECT_EQ(sink_.WaitFor(expected.size()), expected);
  }
}

// The recorder goes on sending from the old position until it answers. Behind the callback that
// holds the worker lie what it has read, several datagrams, a packet in pieces and what came after
// the request; all of that must go, and what comes after the answer must not.
TEST_F(PlaybackTest, ASeekDropsAllThatCameBeforeItsAnswerBehindASlowCallback) {
  for (const bool udp : {false, true}) {
    SCOPED_TRACE(udp ? "UDP" : "TCP");
    recorder_.UseUdpDataLinks(udp);
    std::promise<void> let_go;
    Sink sink;
    sink.in_data_callback = [gone = let_go.get_future().share()](int) { gone.wait(); };
    const Stream stream = Start(kFilePlayback, sink, login_id_);
    stream.SendTogether({stream.Data(1, "slow"), stream.Data(2, "already read")});
    sink.WaitFor(1);
    stream.Send(3, "in the socket");
    for (const Packet& piece : Segment(stream.Data(4, "in three pieces"), 5)) {
      stream.link->Send(piece);
    }

    recorder_.Ignore(REQ_SET_PLAYBACK_FILE_POS);
    auto seeking = std::async(std::launch::async, Pellix_SetFilePlayBackPos, stream.id, 1000, 0);
    const Request request = recorder_.Take(REQ_SET_PLAYBACK_FILE_POS);
    stream.Send(5, "sent before the answer");
    // A round trip on the command link gives the system the time to deliver that.
    request.link->Send(REQ_HEART_BEAT, 1);
    recorder_.Take(ACK_HEART_BEAT);
    request.ReplyResult(0);
    EXPECT_EQ(seeking.get(), PELLIX_OK);

    stream.Send(6, "after");
    let_go.set_value();
    EXPECT_EQ(sink.WaitFor(2), (Bodies{"slow", "after"}));
    EXPECT_EQ(Pellix_PlayBackGetPos(stream.id), 1005);
    EXPECT_EQ(Pellix_PlayBackStop(stream.id), PELLIX_OK);
  }
}

TEST_F(PlaybackTest, ASeekDropsWhatAUdpStreamHoldsOutOfOrder) {
  recorder_.UseUdpDataLinks();
  // The seek is made from the callback, so that the timer can't release the packet before it.
  sink_.in_data_callback = [first = true](int id) mutable {
    if (std::exchange(first, false)) Pellix_SetTimePlayBackPos(id, 1000, 0);
  };
  const Stream stream = Start(kFilePlayback);
  stream.SendTogether({stream.Data(3, "held"), stream.Data(1, "first")});
  sink_.WaitFor(1);
  AwaitHandled(stream);
  stream.Send(4, "after");
  EXPECT_EQ(sink_.WaitFor(2), (Bodies{"first", "after"}));
}

TEST_F(PlaybackTest, AStopPassesARefusalOnButNeedsNoBody) {
  recorder_.Refuse(REQ_STOP_PLAYBACK, kRefusal);
  EXPECT_EQ(Pellix_PlayBackStop(Start(kFilePlayback).id), kRefusal);
  recorder_.On(REQ_STOP_PLAYBACK,
               [](const Request& stop) { stop.link->Send(ACK_STOP_PLAYBACK, stop.seq); });
  EXPECT_EQ(Pellix_PlayBackStop(Start(kFilePlayback).id), PELLIX_OK);
  EXPECT_EQ(sink_.ends(), 2);
}

TEST_F(PlaybackTest, AUdpStreamGoesOnPastTheGapThatASeekLeaves) {
  recorder_.UseUdpDataLinks();
  const Stream stream = Start(kFilePlayback);
  stream.Send(1, "before");
  sink_.WaitFor(1);
  recorder_.Ignore(REQ_SET_PLAYBACK_FILE_POS);
  auto seeking = std::async(std::launch::async, Pellix_SetFilePlayBackPos, stream.id, 1000, 0);
  const Request request = recorder_.Take(REQ_SET_PLAYBACK_FILE_POS);
  stream.SendTogether({stream.Data(2, "in flight"), stream.Data(4, "in flight")});
  AwaitHandled(stream);
  request.ReplyResult(0);
  EXPECT_EQ(seeking.get(), PELLIX_OK);

  stream.Send(5, "after");
  EXPECT_EQ(sink_.WaitFor(2), (Bodies{"before", "after"}));
  EXPECT_EQ(Pellix_PlayBackGetPos(stream.id), 1005);
}

TEST_F(PlaybackTest, AFailedControlSaysSoAndLeavesTheStreamAsItWas) {
  const std::pair<int, int (*)(int)> kControls[] = {
      {REQ_SET_PLAYBACK_FILE_POS, [](int id) { return Pellix_SetFilePlayBackPos(id, 1000, 0); }},
      {REQ_SET_PLAYBACK_TIME_POS, [](int id) { return Pellix_SetTimePlayBackPos(id, 1000, 0); }},
      {REQ_PLAYBACK_CONTROL, [](int id) { return Pellix_PlayBackCtrl(id, kPauseJson); }},
      {REQ_PLAYBACK_CONTROL, [](int id) { return Pellix_DownloadCtrl(id, kPauseJson); }},
  };
  const Stream stream = Start(kFilePlayback);
  recorder_.Answer(REQ_START_PLAYBACK_BY_FILE, Ack());
  const Stream unaddressable = Start(kFilePlayback);
  int64_t position = 0;
  for (const auto& [msg_id, control] : kControls) {
    recorder_.Refuse(msg_id, kRefusal);
    EXPECT_EQ(control(stream.id), kRefusal);
    EXPECT_EQ(control(unaddressable.id), PELLIX_ERR_WAIT_TIMEOUT);
    EXPECT_EQ(control(unaddressable.id + (1 << 16)), PELLIX_ERR_NO_CONNECTION);
    {
      recorder_.Ignore(msg_id);
      const ShortTimeout short_timeout;
      EXPECT_EQ(control(stream.id), PELLIX_ERR_WAIT_TIMEOUT);
    }
    stream.Send(0, "x");
    unaddressable.Send(0, "x");
    sink_.WaitFor(2 * ++position);
    EXPECT_EQ(Pellix_PlayBackGetPos(stream.id), position);
    EXPECT_EQ(Pellix_PlayBackGetPos(unaddressable.id), position);
  }
  EXPECT_EQ(Pellix_PlayBackCtrl(0, kPauseJson), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Pellix_PlayBackCtrl(stream.id, nullptr), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Pellix_PlayBackCtrl(stream.id, "{}"), PELLIX_ERR_JSON_CONVERT);
  ExpectCommandLinkAsBefore();
}

TEST_F(PlaybackTest, DownloadsAskForFullSpeedAndDoNotMindARefusal) {
  recorder_.Refuse(REQ_PLAYBACK_CONTROL, kRefusal);
  ReportTotalSize();
  int by_file = 0;
  int by_time = 0;
  uint64_t size = 0;
  ASSERT_EQ(
      Pellix_DownloadStart(login_id_, kFileJson, Sink::OnData, Sink::OnEnd, 5, &sink_, 6, &by_file),
      PELLIX_OK);
  ASSERT_EQ(Pellix_DownloadStartByTime(login_id_, kTimeJson, Sink::OnData, Sink::OnEnd, 5, &sink_,
                                       6, &size, &by_time),
            PELLIX_OK);
  EXPECT_EQ(size, kTotalSize);

  size_t sent = 0;
  for (const int id : {by_file, by_time}) {
    ExpectControl(REQ_PLAYBACK_CONTROL, id, "code: 2 param1: 8192");
    recorder_.Link(id)->Send(DATA_PLAYBACK_STREAM, 1, "data");
    sink_.WaitFor(++sent);
    EXPECT_EQ(Pellix_DownloadStop(id), PELLIX_OK);
  }
  EXPECT_EQ(sink_.ends(), 2);
}

}  // namespace
}  // namespace pellix::test
