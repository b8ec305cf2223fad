// One request and its reply on the command link, against a recorder that misbehaves.

#include <algorithm>
#include <future>

#include "support/api_test.h"

namespace pellix::test {
namespace {

using namespace std::string_literals;

class RequestTest : public ApiTest {
 protected:
  static int SetTimeZone(int id, int zone) {
    return Pellix_SetNvrNtpConfig(id, (R"({"time_zone":)" + std::to_string(zone) + "}").c_str());
  }
};

// The result tells which request a reply belongs to.
void EchoTimeZone(const Request& set) {
  set.ReplyResult(set.As<NvrMsg::ReqSetNetworkNtp>().time_zone());
}

NvrMsg::AckMsg NtpAck(const std::string& server) {
  NvrMsg::AckMsg ack = Ack();
  auto& ntp = *ack.mutable_network_ntp();
  ntp.set_enable(0);
  ntp.set_time_zone(0);
  ntp.set_port(0);
  ntp.set_ntp_server(server);
  ntp.set_update_cycle(0);
  return ack;
}

std::string NtpJson(const std::string& server) {
  return R"({"enable":0,"time_zone":0,"port":0,"ntp_server":")" + server + R"(","update_cycle":0})";
}

Packet NtpReply(const Request& get, const std::string& server) {
  return {get.msg_id + 1, get.link_id, get.seq, NtpAck(server).SerializeAsString()};
}

TEST_F(RequestTest, EachKindOfReplyHasItsResultAndLeavesTheLinkUsable) {
  constexpr int kUnrelatedId = 12345;
  const std::pair<int, TestRecorder::Handler> kCases[] = {
      {kRefusal, [](const Request& get) { get.ReplyResult(kRefusal); }},
      {-5, [](const Request& get) { get.ReplyResult(-5); }},
      {PELLIX_ERR_ACK_NO_DATA, [](const Request& get) { get.ReplyResult(0); }},
      {PELLIX_ERR_PARAM_ERROR, [](const Request& get) { get.ReplyBytes(""); }},
      {PELLIX_ERR_PARSE_FAILED, [](const Request& get) { get.ReplyBytes("\xFF"); }},
      // Well-formed, but without the required result.
      {PELLIX_ERR_PARSE_FAILED, [](const Request& get) { get.ReplyBytes("\x10\x01"); }},
      {kRefusal,
       [](const Request& get) { get.link->Send(ACK_MSG_RESULT, get.seq, Ack(kRefusal)); }},
      {PELLIX_OK, [](const Request& get) { get.link->Send(kUnrelatedId, get.seq, NtpAck("")); }},
  };
  for (const auto& [result, handler] : kCases) {
    recorder_.On(REQ_GET_NETWORK_NTP, handler);
    EXPECT_EQ(GetNtp(login_id_).result, result);
  }
}

TEST_F(RequestTest, ALateReplyIsNotTakenForTheNextRequests) {
  for (const bool while_the_next_waits : {false, true}) {
    recorder_.Ignore(REQ_GET_NETWORK_NTP);
    {
      const ShortTimeout short_timeout;
      EXPECT_EQ(GetNtp(login_id_).result, PELLIX_ERR_WAIT_TIMEOUT);
    }
    const Request late = recorder_.Take(REQ_GET_NETWORK_NTP);
    if (!while_the_next_waits) late.Reply(NtpAck("late"));

    auto next = std::async(std::launch::async, GetNtp, login_id_);
    const Request current = recorder_.Take(REQ_GET_NETWORK_NTP);
    if (while_the_next_waits) late.Reply(NtpAck("late"));
    current.Reply(NtpAck("current"));
    EXPECT_EQ(next.get(), Ok(NtpJson("current")));
  }
}

TEST_F(RequestTest, RepliesThatRaceTheTimeoutNeverReachAnotherCaller) {
  recorder_.On(REQ_SET_NETWORK_NTP, [](const Request& set) {
    std::this_thread::sleep_for(std::chrono::microseconds(set.seq % 8 * 200));
    EchoTimeZone(set);
  });
  {
    const ShortTimeout short_timeout(1);
    for (int zone = 1; zone <= 200; ++zone) {
      const int result = SetTimeZone(login_id_, zone);
      ASSERT_TRUE(result == zone || result == PELLIX_ERR_WAIT_TIMEOUT) << result;
    }
  }
  EXPECT_EQ(SetTimeZone(login_id_, kRefusal), kRefusal);
}

TEST_F(RequestTest, TheFirstOfTwoRepliesWins) {
  recorder_.On(REQ_GET_NETWORK_NTP, [](const Request& get) {
    get.link->SendBytes(Encode(NtpReply(get, "first")) + Encode(NtpReply(get, "second")));
  });
  for (int i = 0; i < 50; ++i) ASSERT_EQ(GetNtp(login_id_), Ok(NtpJson("first")));
}

TEST_F(RequestTest, AReplyCountsWhenTheLinkClosesRightBehindIt) {
  recorder_.On(REQ_GET_NETWORK_NTP, [](const Request& get) {
    get.Reply(NtpAck("last words"));
    get.link->HangUp();
  });
  for (int i = 0; i < 20; ++i) ASSERT_EQ(GetNtp(Login()), Ok(NtpJson("last words")));
}

TEST_F(RequestTest, FindsAReplyThatTricklesInBehindNoise) {
  const std::string noise = "QORQ" + Pattern(40) + "QORX\x01\x00\x00\x01"s +  // Longer than 16 MiB.
                            "QORX\x00\x00\x00\x19\x00\x0A"s + Pattern(3) +    // Extension too long.
                            "QORX\x00\x00\x00\x00"s;  // Shorter than a header.
  recorder_.On(REQ_GET_NETWORK_NTP, [=](const Request& get) {
    Packet reply = NtpReply(get, "found");
    reply.ext = "skipped";
    get.link->SendBytes(noise + Encode(reply));
  });
  for (const size_t piece : {0, 1, 19}) {
    recorder_.Link(login_id_)->SplitWrites(piece, std::chrono::milliseconds(1));
    EXPECT_EQ(GetNtp(login_id_), Ok(NtpJson("found"))) << "in pieces of " << piece;
  }
}

TEST_F(RequestTest, ReceivesAReplyOfTheFullPacketSize) {
  std::string server(kMaxPacketSize / 2, 'x');
  server.append(kMaxPacketSize - kHeaderSize - NtpAck(server).ByteSizeLong(), 'y');
  ASSERT_EQ(kHeaderSize + NtpAck(server).ByteSizeLong(), kMaxPacketSize);
  recorder_.Answer(REQ_GET_NETWORK_NTP, NtpAck(server));

  const TextResult got = GetText(
      [&](char* out, unsigned* size) { return Pellix_GetNvrNtpConfig(login_id_, out, size, 1); },
      kMaxPacketSize + 100);
  EXPECT_EQ(got.result, PELLIX_OK);
  EXPECT_TRUE(got.text == NtpJson(server));
  EXPECT_EQ(SetTimeZone(login_id_, 1), PELLIX_OK);
}

TEST_F(RequestTest, JoinsSegmentsThatComeBackwardsAndTwice) {
  const std::string server = Base64(Pattern(3000));
  recorder_.On(REQ_GET_NETWORK_NTP, [=](const Request& get) {
    std::vector<Packet> segments = Segment(NtpReply(get, server), 700);
    segments.push_back(segments.back());
    std::reverse(segments.begin(), segments.end());
    for (const Packet& segment : segments) get.link->Send(segment);
  });
  EXPECT_EQ(GetNtp(login_id_), Ok(NtpJson(server)));
}

TEST_F(RequestTest, ConcurrentCallersEachGetTheirOwnReply) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 100;
  recorder_.On(REQ_SET_NETWORK_NTP, EchoTimeZone);
  const int logins[] = {login_id_, Login("guest")};
  std::vector<std::thread> callers;
  for (int thread = 0; thread < kThreads; ++thread) {
    callers.emplace_back([&, thread] {
      for (int zone = thread * kCalls; zone < (thread + 1) * kCalls; ++zone) {
        ASSERT_EQ(SetTimeZone(logins[thread % 2], zone), zone);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();

  std::map<uint32_t, uint32_t> last_seq;
  for (const Request& request : recorder_.Received()) {
    ASSERT_EQ(request.seq, ++last_seq[request.link_id]);
  }
}

TEST_F(RequestTest, AWaitingRequestHoldsUpNeitherOtherLoginsNorHeartbeats) {
  recorder_.Ignore(REQ_SET_NETWORK_NTP);
  auto waiting = std::async(std::launch::async, SetTimeZone, login_id_, 1);
  const Request set = recorder_.Take(REQ_SET_NETWORK_NTP);

  EXPECT_EQ(GetNtp(Login("guest")).result, PELLIX_OK);
  // With the number that the request waits for, which must not make it the reply.
  set.link->Send(REQ_HEART_BEAT, set.seq);
  EXPECT_EQ(Encode(recorder_.Take(ACK_HEART_BEAT)), Encode({11, set.link_id, set.seq}));

  set.ReplyResult(kRefusal);
  EXPECT_EQ(waiting.get(), kRefusal);
}

TEST_F(RequestTest, PictureUploadsCarryTheirTextAsTheExtension) {
  const std::pair<int, decltype(&Pellix_IPCImageUpload)> kUploads[] = {
      {30100, Pellix_IPCImageUpload}, {30300, Pellix_AiUserPicUpload}};
  const std::string picture = Pattern(300'000);
  const std::string longest(65535, 't');
  for (const auto& [msg_id, upload] : kUploads) {
    const char* data = picture.data();
    EXPECT_EQ(upload(0, "text", data, 1), PELLIX_ERR_INVALID_ARG);
    EXPECT_EQ(upload(login_id_, nullptr, data, 1), PELLIX_ERR_INVALID_ARG);
    EXPECT_EQ(upload(login_id_, "text", nullptr, 1), PELLIX_ERR_INVALID_ARG);
    EXPECT_EQ(upload(login_id_, "text", data, 0), PELLIX_ERR_INVALID_ARG);
    EXPECT_EQ(upload(login_id_, "text", data, -1), PELLIX_ERR_INVALID_ARG);
    EXPECT_EQ(upload(login_id_, (longest + "t").c_str(), data, 1), PELLIX_ERR_INVALID_ARG);
    EXPECT_EQ(upload(login_id_ + 1, "text", data, 1), PELLIX_ERR_NO_CONNECTION);

    EXPECT_EQ(upload(login_id_, longest.c_str(), data, picture.size()), PELLIX_OK);
    const Request sent = recorder_.Take(msg_id);
    EXPECT_TRUE(sent.ext == longest && sent.body == picture);

    recorder_.Refuse(msg_id, kRefusal);
    EXPECT_EQ(upload(login_id_, "text", data, 1), kRefusal);
  }
}

TEST_F(RequestTest, APictureTooLargeForOnePacketGoesInSegments) {
  // Beyond the largest packet, yet short enough to leave room for a segment's extension.
  const std::string picture = Pattern(kMaxPacketSize - 48);
  EXPECT_EQ(Pellix_IPCImageUpload(login_id_, "", picture.data(), picture.size()), PELLIX_OK);
  const Request sent = recorder_.Take(REQ_IPC_IMAGE_UPLOAD);
  EXPECT_EQ(sent.segments, 2u);
  EXPECT_TRUE(sent.body == picture);

  const std::string whole = Pattern(kMaxPacketSize);
  EXPECT_EQ(Pellix_IPCImageUpload(login_id_, "", whole.data(), whole.size()),
            PELLIX_ERR_SEND_FAILED);
}

}  // namespace
}  // namespace pellix::test
