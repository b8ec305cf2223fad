// How a stream gets its data link, and how that fails.

#include <future>

#include "api/stream_fixture.h"

namespace pellix::test {
namespace {

using DataLinkTest = StreamFixture;

TEST_F(DataLinkTest, AnEmptyOfferMeansTheCommandPort) {
  recorder_.On(REQ_TCP_DATA_LINK, [](const Request& request) { request.ReplyBytes(""); });
  EXPECT_EQ(Start(kPreview).link->port(), recorder_.port());
}

TEST_F(DataLinkTest, AFailureIsReturnedWithItsOwnCode) {
  const TestSocket refusing(TestSocket::Kind::kTcp, recorder_.ip());
  NvrMsg::AckTcpDataLink offer;
  offer.set_target_dev_id("");
  offer.set_data_link_ip("");
  offer.set_data_link_port(refusing.port());

  const struct {
    int msg_id;
    TestRecorder::Handler handler;
    int result;
  } kCases[] = {
      {REQ_TCP_DATA_LINK, [](const Request& r) { r.ReplyBytes("\xFF"); }, PELLIX_ERR_PARSE_FAILED},
      {REQ_TCP_DATA_LINK, [](const Request& r) { r.link->Send(ACK_UDP_DATA_LINK, r.seq); },
       PELLIX_ERR_PARSE_FAILED},
      {REQ_TCP_DATA_LINK, [=](const Request& r) { r.Reply(offer); }, PELLIX_ERR_LINK_CLOSED},
      {REQ_START_PLAYBACK_BY_FILE, [](const Request& r) { r.link->HangUp(); },
       PELLIX_ERR_LINK_CLOSED},
      {REQ_START_PLAYBACK_BY_FILE,
       [](const Request& r) { r.link->Send(ACK_MSG_RESULT, r.seq, Ack(kRefusal)); }, kRefusal},
  };
  for (const auto& [msg_id, handler, result] : kCases) {
    recorder_.On(msg_id, handler);
    EXPECT_EQ(FailedStart(kFilePlayback, login_id_), result);
    recorder_.Restore(msg_id);
    EXPECT_TRUE(WaitUntil([&] { return recorder_.OpenLinks().size() == 1; }));
  }
  ExpectCommandLinkAsBefore();
  EXPECT_EQ(sink_.ends(), 0);
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(DataLinkTest, AStartFailsAtOnceWhenTheCommandLinkIsLost) {
  for (const int pending : {REQ_START_PLAYBACK_BY_FILE, REQ_TCP_DATA_LINK}) {
    const int login = Login("guest");
    recorder_.On(pending, [link = recorder_.Link(login)](const Request&) { link->HangUp(); });
    EXPECT_EQ(FailedStart(kFilePlayback, login), PELLIX_ERR_LINK_CLOSED);
    EXPECT_TRUE(WaitUntil([&] { return recorder_.OpenLinks().size() == 1; }));
  }
  EXPECT_EQ(sink_.ends(), 0);
}

TEST_F(DataLinkTest, AStartThatTimedOutIsNotRevivedByALateAnswer) {
  recorder_.Ignore(REQ_TCP_DATA_LINK);
  {
    const ShortTimeout short_timeout;
    EXPECT_EQ(FailedStart(kFilePlayback, login_id_), PELLIX_ERR_WAIT_TIMEOUT);
  }
  recorder_.AnswerNormally(recorder_.Take(REQ_TCP_DATA_LINK));
  recorder_.Restore(REQ_TCP_DATA_LINK);
  const Stream stream = Start(kPreview);
  EXPECT_EQ(recorder_.Received(REQ_START_PLAYBACK_BY_FILE).size(), 0u);

  recorder_.Ignore(REQ_START_PLAYBACK_BY_FILE);
  {
    const ShortTimeout short_timeout;
    EXPECT_EQ(FailedStart(kFilePlayback, login_id_), PELLIX_ERR_WAIT_TIMEOUT);
  }
  EXPECT_TRUE(WaitUntil([&] { return recorder_.OpenLinks().size() == 2; }));
  EXPECT_FALSE(stream.link->closed());
  EXPECT_EQ(sink_.ends(), 0);
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(DataLinkTest, ADoubledOfferOpensOneLink) {
  recorder_.On(REQ_TCP_DATA_LINK, [this](const Request& request) {
    recorder_.AnswerNormally(request);
    recorder_.AnswerNormally(request);
  });
  const Stream stream = Start(kPreview);
  ExpectCommandLinkAsBefore();
  stream.Send(1, "frame");
  EXPECT_EQ(sink_.WaitFor(1), Bodies{"frame"});
  EXPECT_EQ(recorder_.OpenLinks().size(), 2u);
}

// The clock of the shared library cannot be moved from outside, so this one takes real time.
TEST_F(DataLinkTest, TheEightSecondDeadlineCutsNeitherALongerWaitNorARunningStream) {
  const Stream running = Start(kPreview);
  const auto start_with_held_answer = [&](int msg_id, const std::string& user) {
    recorder_.Ignore(msg_id);
    return std::async(std::launch::async, [this, login = Login(user)] {
      int id = 0;
      return kTimePlayback.start(login, sink_, &id);
    });
  };
  recorder_.Take(REQ_TCP_DATA_LINK);
  auto slow_ack = start_with_held_answer(REQ_START_PLAYBACK_BY_TIME, "first");
  recorder_.Take(REQ_TCP_DATA_LINK);
  const Request start = recorder_.Take(REQ_START_PLAYBACK_BY_TIME);
  auto slow_offer = start_with_held_answer(REQ_TCP_DATA_LINK, "second");
  const Request link_request = recorder_.Take(REQ_TCP_DATA_LINK);
  recorder_.Restore(REQ_START_PLAYBACK_BY_TIME);

  EXPECT_EQ(slow_offer.wait_for(std::chrono::seconds(10)), std::future_status::timeout);
  recorder_.AnswerNormally(start);
  recorder_.AnswerNormally(link_request);
  EXPECT_EQ(slow_ack.get(), PELLIX_OK);
  EXPECT_EQ(slow_offer.get(), PELLIX_OK);
  running.Send(1, "still here");
  EXPECT_EQ(sink_.WaitFor(1), Bodies{"still here"});
}

TEST_F(DataLinkTest, AUdpLinkSurvivesBadDatagramsAndIgnoresOtherHosts) {
  recorder_.UseUdpDataLinks();
  const Stream stream = Start(kPreview);
  const std::string cut = Encode(stream.Data(1, "never completed"));
  stream.link->SendBytes("");
  stream.link->SendBytes(cut.substr(0, cut.size() - 1));
  // Where every sender looks alike, the framework's own tests show that strangers are ignored.
  if (!PELLIX_TEST_SHARED_LOOPBACK) {
    TestSocket(TestSocket::Kind::kUdp, "127.0.0.2")
        .Send(Encode(stream.Data(1, "forged")), stream.link->peer());
  }
  stream.Send(1, "genuine");
  EXPECT_EQ(sink_.WaitFor(1), Bodies{"genuine"});
}

TEST_F(DataLinkTest, AStartTooLongForADatagramGoesInSegments) {
  recorder_.UseUdpDataLinks();
  const std::string long_name(3000, 'u');
  Start(kPreview, sink_, Login(long_name));
  const Request start = recorder_.Take(REQ_START_PREVIEW_STREAM);
  EXPECT_EQ(start.segments, 3u);
  EXPECT_EQ(start.As<NvrMsg::ReqStartPreviewStream>().user_info().user_name(), long_name);
}

// A pool that holds a hundred released devices hands them out again at once.
TEST_F(DataLinkTest, ALoginInheritsNothingFromEarlierOnes) {
  for (int i = 0; i < 110; ++i) {
    const int login = Login("earlier");
    Start(kPreview, sink_, login);
    Pellix_Logout(login);
  }
  recorder_.Answer(REQ_CLIENT_LOGIN, Ack());
  EXPECT_EQ(FailedStart(kPreview, Login("without rights")), PELLIX_ERR_NO_RIGHT);

  NvrMsg::AckMsg ack = LoginAck();
  ack.mutable_login_info()->clear_login_key();
  recorder_.Answer(REQ_CLIENT_LOGIN, ack);
  const int login = Login("without key");
  EXPECT_EQ(Start(kPreview, sink_, login).id, 1 << 16 | login);
  const Request start = recorder_.Received(REQ_START_PREVIEW_STREAM).back();
  EXPECT_FALSE(start.As<NvrMsg::ReqStartPreviewStream>().user_info().has_login_key());
}

}  // namespace
}  // namespace pellix::test
