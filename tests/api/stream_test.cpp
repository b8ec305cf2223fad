// What holds for every kind of stream, over TCP and over UDP.

#include <future>
#include <tuple>

#include "api/stream_fixture.h"

namespace pellix::test {
namespace {

// Holds a callback until the test lets it go.
class Gate {
 public:
  // Announces itself before it waits, so that WaitEntered() can tell that the callback is being
  // held. The wait has a deadline: a gate that is never opened fails the test instead of hanging
  // it.
  void Block() {
    entered_ = true;
    EXPECT_TRUE(WaitUntil([this] { return open_.load(); }));
  }
  [[nodiscard]] bool WaitEntered() const {
    return WaitUntil([this] { return entered_.load(); });
  }
  // The gate does not close again, so later callbacks pass straight through.
  void Open() { open_ = true; }

 private:
  std::atomic<bool> entered_{false};
  std::atomic<bool> open_{false};
};

// Long enough for a call that does not wait to show it. A slow machine can only hide that fault.
template <typename Future>
bool StillRunning(const Future& call) {
  // Needs a future from std::launch::async; a deferred one would report neither ready nor timeout.
  return call.wait_for(std::chrono::milliseconds(150)) == std::future_status::timeout;
}

using KindAndUdp = std::tuple<const StreamKind*, bool>;

class StreamTest : public StreamFixture, public ::testing::WithParamInterface<KindAndUdp> {
 protected:
  // Runs before the test body, so the choice is in place when the first stream starts. Members are
  // initialised before the constructor's body, so udp_ can be read here.
  StreamTest() { recorder_.UseUdpDataLinks(udp_); }

  // A callback that is being held must keep `end` waiting, and be the last.
  void ExpectEndWaitsForCallback(const std::function<int(const Stream&)>& end, int request_result) {
    // `request_result` is what a request made inside the held callback must give: success while a
    // stop is waiting, no connection once a logout has begun.
    std::atomic<bool> finished{false};
    sink_.in_data_callback = [&, request_result](int) {
      gate_.Block();
      EXPECT_EQ(GetNtp(login_id_).result, request_result);
      finished = true;
    };
    const Stream stream = Start(kind_);
    // The second packet is already behind the held callback when the end begins. It must be
    // dropped, which the list of bodies at the bottom checks.
    stream.SendTogether({stream.Data(1, "held"), stream.Data(2, "behind it")});
    ASSERT_TRUE(gate_.WaitEntered());

    auto ending = std::async(std::launch::async, end, stream);
    // Waits until something newer than the start request has reached the recorder. By then the
    // stop or logout is under way, and the check that it is still running means something.
    EXPECT_TRUE(WaitUntil([&] { return recorder_.Received().back().msg_id != kind_.start_id; }));
    EXPECT_TRUE(StillRunning(ending));
    gate_.Open();
    EXPECT_EQ(ending.get(), PELLIX_OK);
    // Read right after the end has returned: had it not waited for the callback, this could still
    // be false.
    EXPECT_TRUE(finished);
    EXPECT_EQ(sink_.ends(), kind_.ends);
    ExpectEnded(stream, {"held"}, {});
  }

  void ExpectEnded(const Stream& stream, const Bodies& bodies, const Statuses& reported) {
    // Number 0 is not held back for ordering on UDP, as OnlyUdpIsPutInOrder shows, so a stream
    // that is still alive would deliver this at once instead of hiding it behind a gap.
    stream.Send(0, "too late");
    EXPECT_TRUE(udp_ || stream.link->WaitClosed());
    // The waits accept the first moment at which enough has come; the exact comparisons further
    // down then catch anything in excess.
    EXPECT_TRUE(WaitUntil([&] { return sink_.ends() == kind_.ends; }));
    EXPECT_TRUE(WaitUntil([&] { return statuses().size() >= reported.size(); }));
    // An ended stream must be unknown to the library, so a second stop finds no connection.
    EXPECT_EQ(kind_.stop(stream.id), PELLIX_ERR_NO_CONNECTION);
    EXPECT_EQ(sink_.bodies(), bodies);
    EXPECT_EQ(sink_.ends(), kind_.ends);
    EXPECT_EQ(statuses(), reported);
  }

  const StreamKind& kind_ = *std::get<0>(GetParam());
  const bool udp_ = std::get<1>(GetParam());
  Gate gate_;
};

TEST_P(StreamTest, StartsDeliversAndStops) {
  const Stream stream = Start(kind_);
  const uint32_t login = login_id_;
  // The first stream of a login has 1 in the upper half and the login id in the lower: login 3
  // would give 65536 + 3 = 65539.
  const uint32_t link = 1 << 16 | login;
  EXPECT_EQ(stream.id, static_cast<int>(link));
  EXPECT_EQ(stream.link->is_udp(), udp_);
  // The request for the link goes out under the login's id and has the new link id in the place of
  // the sequence number. The length of 4 is given because the body contains null bytes, at which a
  // plain C string would end.
  EXPECT_EQ(Encode(recorder_.Take(REQ_TCP_DATA_LINK)),
            Encode({20310, login, link, {"\x0A\x00\x12\x00", 4}}));
  const Request start = recorder_.Take(kind_.start_id);
  EXPECT_EQ(start.link, stream.link);
  EXPECT_EQ(start.seq, 1u);

  // 500,000 bytes exceed what one UDP datagram can carry, hence the smaller body there.
  const Bodies sent = {Pattern(100), Pattern(udp_ ? 20'000 : 500'000, 1), "last"};
  for (size_t i = 0; i < sent.size(); ++i) stream.Send(i + 1, sent[i]);
  // Compared inside ASSERT_TRUE, so a failure does not print half a megabyte.
  ASSERT_TRUE(sink_.WaitFor(sent.size()) == sent);
  EXPECT_EQ(sink_.calls().back().link_id, stream.id);

  EXPECT_EQ(kind_.stop(stream.id), PELLIX_OK);
  EXPECT_EQ(sink_.ends(), kind_.ends);
  const Request stop = recorder_.Take(kind_.stop_id);
  // The start went over the stream's own link, but the stop goes over the command link and names
  // the stream by the id that the recorder gave it.
  EXPECT_EQ(stop.link, recorder_.Link(login_id_));
  EXPECT_EQ(Encode(stop),
            Encode({kind_.stop_id, static_cast<uint32_t>(stream.link->server_link_id()), 2}));
  EXPECT_EQ(recorder_.Received(kind_.start_id).size(), 1u);
  ExpectEnded(stream, sent, {});
  ExpectCommandLinkAsBefore();
}

TEST_P(StreamTest, LosesNoDataThatFollowsTheAcknowledgementAtOnce) {
  recorder_.On(kind_.start_id, [data_id = kind_.data_id](const Request& start) {
    // Acknowledgement and data leave in one write, so the data can reach the library before the
    // start has returned to its caller. The acknowledgement's id is the request's plus one, such
    // as 20001 for 20000.
    start.link->SendBytes(
        Encode({start.msg_id + 1, start.link_id, start.seq, StartAck(start).SerializeAsString()}) +
        Encode({data_id, start.link_id, 1, "early"}));
  });
  Start(kind_);
  EXPECT_EQ(sink_.WaitFor(1), Bodies{"early"});
}

TEST_P(StreamTest, AFailedStartClosesItsLinkAndNeverCallsBack) {
  // One answer is well formed but refuses; the other is a byte that does not parse as a message.
  // Both are followed by data that must not reach the sink.
  const std::pair<int, std::string> kAnswers[] = {{kRefusal, Ack(kRefusal).SerializeAsString()},
                                                  {PELLIX_ERR_PARSE_FAILED, "\xFF"}};
  for (const auto& [result, answer] : kAnswers) {
    recorder_.On(kind_.start_id, [body = answer, data_id = kind_.data_id](const Request& start) {
      start.link->SendBytes(Encode({start.msg_id + 1, start.link_id, start.seq, body}) +
                            Encode({data_id, start.link_id, 1, "unwanted"}));
    });
    EXPECT_EQ(FailedStart(kind_, login_id_), result);
    const LinkPtr link = recorder_.Take(kind_.start_id).link;
    EXPECT_TRUE(udp_ || link->WaitClosed());
    EXPECT_EQ(kind_.stop(link->id()), PELLIX_ERR_NO_CONNECTION);
  }

  recorder_.Restore(kind_.start_id);
  const Stream stream = Start(kind_);
  stream.Send(1, "wanted");
  // The sink served the failed starts too, so finding this body alone also proves that no
  // "unwanted" got through. No end callback is due either, as this stream is still running.
  EXPECT_EQ(sink_.WaitFor(1), Bodies{"wanted"});
  EXPECT_EQ(sink_.ends(), 0);
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_P(StreamTest, OnlyUdpIsPutInOrder) {
  const Stream stream = Start(kind_);
  // The held packet comes in segments, so its body lies behind an extension.
  std::vector<Packet> packets = Segment(stream.Data(3, "three"), 2);
  packets.insert(packets.begin(), stream.Data(1, "one"));
  // On UDP the held 3 makes its repetition superfluous, 0 passes at once, 2 closes the gap and
  // releases 3, and the second 1 comes too late. TCP hands over all six in the order of arrival,
  // repetitions included.
  packets.insert(packets.end(), {stream.Data(3, "three"), stream.Data(0, "unnumbered"),
                                 stream.Data(2, "two"), stream.Data(1, "stale")});
  stream.SendTogether(packets);
  Bodies expected = udp_ ? Bodies{"one", "unnumbered", "two", "three"}
                         : Bodies{"one", "three", "three", "unnumbered", "two", "stale"};
  EXPECT_EQ(sink_.WaitFor(expected.size()), expected);

  // Nothing follows the gap, so on UDP only the deadline can release this one.
  stream.Send(9, "nine");
  expected.push_back("nine");
  EXPECT_EQ(sink_.WaitFor(expected.size()), expected);
}

TEST_P(StreamTest, AStopWaitsForACallbackWithoutBlockingItsRequests) {
  ExpectEndWaitsForCallback([&](const Stream& stream) { return kind_.stop(stream.id); }, PELLIX_OK);
}

TEST_P(StreamTest, ALogoutWaitsForACallback) {
  // The login is already given up while the logout waits, so the request from inside the callback
  // finds no connection.
  ExpectEndWaitsForCallback([&](const Stream&) { return Pellix_Logout(login_id_); },
                            PELLIX_ERR_NO_CONNECTION);
}

TEST_P(StreamTest, ACallbackMayStopItsOwnStream) {
  std::atomic<int> result{kUntouched};
  // A stop that waited for running callbacks even here would wait for itself. It must return
  // success and still keep the second packet from being delivered.
  sink_.in_data_callback = [&](int link_id) { result = kind_.stop(link_id); };
  const Stream stream = Start(kind_);
  stream.SendTogether({stream.Data(1, "first"), stream.Data(2, "second")});
  ASSERT_TRUE(WaitUntil([&] { return result != kUntouched; }));
  EXPECT_EQ(result, PELLIX_OK);
  recorder_.Take(kind_.stop_id);
  ExpectEnded(stream, {"first"}, {});
}

TEST_P(StreamTest, ACallbackMayLogOut) {
  std::atomic<int> result{kUntouched};
  sink_.in_data_callback = [&](int) { result = Pellix_Logout(login_id_); };
  const Stream stream = Start(kind_);
  stream.SendTogether({stream.Data(1, "first"), stream.Data(2, "second")});
  ASSERT_TRUE(WaitUntil([&] { return result != kUntouched; }));
  EXPECT_EQ(result, PELLIX_OK);
  ExpectEnded(stream, {"first"}, {});
}

TEST_P(StreamTest, EndsWhenItsLoginIsReplaced) {
  const Stream stream = Start(kind_);
  // The new login takes the place of the fixture's. The status names the old login id, and the
  // stream gets no closing status of its own.
  Login();
  ExpectEnded(stream, {}, {{PELLIX_STATUS_NVR_DISCONNECTED, login_id_}});
}

TEST_P(StreamTest, EndsWhenTheCommandLinkIsLost) {
  const Stream stream = Start(kind_);
  recorder_.Link(login_id_)->HangUp();
  ASSERT_TRUE(WaitForStatus(PELLIX_STATUS_NVR_DISCONNECTED, login_id_));
  ExpectEnded(stream, {}, {{PELLIX_STATUS_NVR_DISCONNECTED, login_id_}});
}

TEST_P(StreamTest, ReportsThatTheRecorderClosedItsLink) {
  const Stream stream = Start(kind_);
  stream.Send(1, "last");
  if (udp_) {
    // A UDP link has no connection whose end could be noticed, so the recorder has to say it in a
    // message.
    stream.link->Send(ACK_STOP_DATA_LINK, 0);
  } else {
    stream.link->HangUp();
  }
  ASSERT_TRUE(WaitForStatus(kind_.closed_status, stream.id));
  ExpectEnded(stream, {"last"}, {{kind_.closed_status, stream.id}});
  ExpectCommandLinkAsBefore();
}

TEST_P(StreamTest, ALinkWithoutAServerIdIsStoppedWithoutARequest) {
  // This acknowledgement lacks the server link id that StartAck() would supply, so there is
  // nothing a stop request could name.
  recorder_.Answer(kind_.start_id, Ack());
  const Stream stream = Start(kind_);
  EXPECT_EQ(kind_.stop(stream.id), PELLIX_OK);
  ExpectEnded(stream, {}, {});
  // Its request and reply use the command link, where a stop request would have gone out earlier.
  // That makes the count of zero below conclusive.
  ExpectCommandLinkAsBefore();
  EXPECT_EQ(recorder_.Received(kind_.stop_id).size(), 0u);
}

// Five kinds over two transports make ten runs of each test, with names such as PreviewUdp.
INSTANTIATE_TEST_SUITE_P(All, StreamTest,
                         ::testing::Combine(::testing::Values(&kPreview, &kNoHeadPreview,
                                                              &kFilePlayback, &kTimePlayback,
                                                              &kTalk),
                                            ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param)->name) +
                                  (std::get<1>(test.param) ? "Udp" : "Tcp");
                         });

class StreamThreadTest : public StreamFixture {
 protected:
  Gate gate_;
};

TEST_F(StreamThreadTest, AStopGivesUpOnACallbackThatNeverReturns) {
  std::atomic<bool> finished{false};
  sink_.in_data_callback = [&](int) {
    gate_.Block();
    finished = true;
  };
  const Stream stream = Start(kFilePlayback);
  stream.SendTogether({stream.Data(1, "held"), stream.Data(2, "behind it")});
  ASSERT_TRUE(gate_.WaitEntered());
  {
    // Shortens the wait for this stop alone; the callback stays blocked until the gate opens
    // below.
    const ShortTimeout short_timeout;
    Pellix_PlayBackStop(stream.id);
  }
  EXPECT_FALSE(finished);
  gate_.Open();
  // The end callback still comes, once, after the held callback has returned, and the packet
  // behind it is dropped.
  EXPECT_TRUE(WaitUntil([&] { return sink_.ends() == 1; }));
  EXPECT_EQ(sink_.bodies(), Bodies{"held"});
}

// Otherwise a second logout could return, and the stream begin after it.
TEST_F(StreamThreadTest, ALogoutEndsAStartThatHasTheTurn) {
  // Twice the time the test waits for the start, so a start that is ready by then was ended by the
  // logout and not by its own timeout.
  Pellix_SetReqTimeOut(2 * kDeadline.count());
  recorder_.Ignore(REQ_TCP_DATA_LINK);
  auto start = std::async(std::launch::async, [&] { return FailedStart(kPreview, login_id_); });
  // Shows that the start has sent its request and is now waiting for an answer that will not come;
  // only then may the logout begin.
  recorder_.Take(REQ_TCP_DATA_LINK);
  const auto logout = std::async(std::launch::async, Pellix_Logout, login_id_);
  ASSERT_EQ(start.wait_for(kDeadline), std::future_status::ready);
  EXPECT_EQ(start.get(), PELLIX_ERR_LINK_CLOSED);
}

TEST_F(StreamThreadTest, ACallbacksStopThatGetsNoTurnStillReachesTheRecorder) {
  sink_.in_data_callback = Pellix_PlayBackStop;
  const Stream stream = Start(kFilePlayback);
  recorder_.Ignore(REQ_START_PLAYBACK_BY_TIME);
  // This start gets no answer and so keeps the turn while the callback tries to stop its stream.
  const auto holder =
      std::async(std::launch::async, [&] { FailedStart(kTimePlayback, login_id_); });
  const Request unanswered = recorder_.Take(REQ_START_PLAYBACK_BY_TIME);

  const ShortTimeout short_timeout;
  stream.Send(1, "go");
  EXPECT_EQ(static_cast<int>(recorder_.Take(REQ_STOP_PLAYBACK).link_id),
            stream.link->server_link_id());
  EXPECT_TRUE(stream.link->WaitClosed());
  // Lets the unanswered start end. The future of std::async waits for its task when it is
  // destroyed, so the test would otherwise linger here.
  unanswered.link->HangUp();
}

// The start holds the turn while it waits on the new link, whose worker runs the callback: were
// that worker to wait for the turn, it could never read the answer that ends it.
TEST_F(StreamThreadTest, ACallbackGetsNoTurnWhoseHolderWaitsOnItsWorker) {
  Pellix_SetReqTimeOut(2 * kDeadline.count());
  recorder_.On(kPreview.start_id, [](const Request& start) {
    start.link->SendBytes(
        Encode({kPreview.data_id, start.link_id, 1, "before the answer"}) +
        Encode({start.msg_id + 1, start.link_id, start.seq, StartAck(start).SerializeAsString()}));
  });
  std::atomic<int> result{kUntouched};
  sink_.in_data_callback = [&](int) { result = GetNtp(login_id_).result; };
  auto start = std::async(std::launch::async, [&] { return Start(kPreview).id; });
  // The callback's request must give up well before the doubled timeout, or the start could not be
  // ready within one deadline.
  ASSERT_EQ(start.wait_for(kDeadline), std::future_status::ready);
  EXPECT_NE(start.get(), 0);
  EXPECT_EQ(result, PELLIX_ERR_WAIT_TIMEOUT);
  EXPECT_EQ(sink_.bodies(), Bodies{"before the answer"});
  // With the start finished the turn is free again, and the same request succeeds.
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_OK);
}

// With more streams than workers, some callbacks run on the worker that reads the replies.
TEST_F(StreamThreadTest, CallbacksOnEveryWorkerMayRequestAndStopAtOnce) {
  constexpr int kStreams = 80;
  Pellix_SetReqTimeOut(2 * kDeadline.count());
  std::atomic<int> done{0};
  sink_.in_data_callback = [&](int link_id) {
    const int result = GetNtp(login_id_).result;
    // A callback on the worker that reads the replies cannot receive its own, so a timeout is as
    // valid as success. The stop after it must succeed in both cases.
    EXPECT_TRUE(result == PELLIX_OK || result == PELLIX_ERR_WAIT_TIMEOUT) << result;
    EXPECT_EQ(Pellix_PlayBackStop(link_id), PELLIX_OK);
    ++done;
  };
  std::vector<Stream> streams;
  // All streams are running before the first gets data, so that many callbacks compete at once.
  for (int i = 0; i < kStreams; ++i) streams.push_back(Start(kFilePlayback));
  for (const Stream& stream : streams) stream.Send(1, "go");

  EXPECT_TRUE(WaitUntil([&] { return done == kStreams && sink_.ends() == kStreams; }));
  for (const Stream& stream : streams) ASSERT_TRUE(stream.link->WaitClosed());
  ExpectCommandLinkAsBefore();
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(StreamThreadTest, TheContextMayBeFreedAsSoonAsTheStopHasReturned) {
  // Sends frames without pause until the link closes, so that a callback is likely to be due at
  // the moment of the stop.
  recorder_.On(REQ_START_PLAYBACK_BY_FILE, [](const Request& start) {
    start.Reply(StartAck(start));
    while (start.link->Send(DATA_PLAYBACK_STREAM, 0, "frame")) std::this_thread::yield();
  });
  for (int round = 0; round < 30; ++round) {
    // Freed at the end of each round, when a late callback would write into a sink that is gone.
    const auto sink = std::make_unique<Sink>();
    const int login = Login("guest");
    const Stream stream = Start(kFilePlayback, *sink, login);
    sink->WaitFor(1);
    // Even rounds stop the stream, odd rounds log out; both must give the same guarantee.
    ASSERT_EQ(round % 2 ? Pellix_Logout(login) : Pellix_PlayBackStop(stream.id), PELLIX_OK);
    // Counted as soon as the call has returned and compared once the link is closed: frames that
    // were still on the way must not add to it.
    const size_t delivered = sink->calls().size();
    ASSERT_EQ(sink->ends(), 1);
    ASSERT_TRUE(stream.link->WaitClosed());
    ASSERT_EQ(sink->calls().size(), delivered);
  }
}

}  // namespace
}  // namespace pellix::test
