// Live previews, and the frame callback that takes media headers apart.

#include "api/stream_fixture.h"

namespace pellix::test {
namespace {

using PreviewTest = StreamFixture;

TEST_F(PreviewTest, TheStartCarriesTheRequestAndTheLoginsCredentials) {
  NvrMsg::ReqStartPreviewStream expected;
  expected.set_chid(2);
  expected.set_rate_type(1);
  expected.set_trans_mode(3);
  expected.set_rate_size(4);
  *expected.mutable_user_info() = Credentials();
  for (const StreamKind* kind : {&kPreview, &kNoHeadPreview}) {
    Start(*kind);
    EXPECT_EQ(recorder_.Take(kind->start_id).body, expected.SerializeAsString());
  }
}

TEST_F(PreviewTest, BadArgumentsOpenNothing) {
  const auto start = [&](int login_id, const char* json, int* link_id) {
    const int result = Pellix_VideoTranspondStart(login_id, nullptr, json, 0, 0, nullptr, link_id);
    EXPECT_EQ(
        Pellix_VideoTranspondStartWithoutQorxhead(login_id, nullptr, json, 0, 0, nullptr, link_id),
        result);
    return result;
  };
  int id = kUntouched;
  EXPECT_EQ(start(0, kPreviewJson, &id), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(start(login_id_, nullptr, &id), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(start(login_id_, kPreviewJson, nullptr), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(start(login_id_, R"({"chid":2})", &id), PELLIX_ERR_JSON_CONVERT);
  EXPECT_EQ(start(login_id_ + 1, kPreviewJson, &id), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(id, kUntouched);
  EXPECT_EQ(Pellix_VideoTranspondStop(0), PELLIX_ERR_NO_CONNECTION);
  ExpectCommandLinkAsBefore();
  EXPECT_EQ(recorder_.Received(REQ_TCP_DATA_LINK).size(), 0u);
}

TEST_F(PreviewTest, NeedsTheRightForItsChannel) {
  const std::vector<std::string> kDenied[] = {
      {"111", "111", "111"}, {"", "", "", "11"}, {"", "", "", "1101"}};
  for (const StreamKind* kind : {&kPreview, &kNoHeadPreview}) {
    for (const auto& rights : kDenied) {
      EXPECT_EQ(FailedStart(*kind, LoginWithRights(rights)), PELLIX_ERR_NO_RIGHT);
    }
    Start(*kind, sink_, LoginWithRights({"", "", "", "001"}));
  }
}

TEST_F(PreviewTest, FlagsThePacketNumberedOne) {
  const Stream stream = Start(kPreview);
  stream.SendTogether({stream.Data(1, "a"), stream.Data(2, "b"), stream.Data(0, "")});
  EXPECT_EQ(sink_.WaitFor(3), (Bodies{"a", "b", ""}));
  EXPECT_EQ(sink_.flags(), (std::vector{100, 1, 1}));
}

TEST_F(PreviewTest, AStopSucceedsOnAnyAcknowledgement) {
  recorder_.Refuse(REQ_STOP_PREVIEW_STREAM, kRefusal);
  EXPECT_EQ(Pellix_VideoTranspondStop(Start(kPreview).id), PELLIX_OK);
}

TEST_F(PreviewTest, WithoutACallbackOnlyTheNoHeadKindIsClosed) {
  int id = 0;
  ASSERT_EQ(Pellix_VideoTranspondStart(login_id_, nullptr, kPreviewJson, 0, 0, nullptr, &id), 0);
  const Stream kept{id, recorder_.Link(id), DATA_PREVIEW_STREAM};
  kept.Send(1, "unseen");
  AwaitHandled(kept);

  ASSERT_EQ(Pellix_VideoTranspondStartWithoutQorxhead(login_id_, nullptr, kPreviewJson, 0, 0,
                                                      nullptr, &id),
            PELLIX_OK);
  recorder_.Link(id)->Send(DATA_PREVIEW_STREAM_NO_QORX_HEAD, 1, "unseen");
  EXPECT_TRUE(recorder_.Link(id)->WaitClosed());
  EXPECT_EQ(Pellix_VideoTranspondStop(kept.id), PELLIX_OK);
}

// Notes a frame in its stream's sink as one line of text, with a flag that no data callback gets.
constexpr int kFromFrameCallback = -1;

void PELLIX_CALL DescribeFrame(const StreamFrameInfo* frame) {
  EXPECT_EQ(frame->userValue1, kUserValue1);
  EXPECT_EQ(frame->userValue2, kUserValue2);
  std::ostringstream text;
  text << +frame->frameType << '/' << +frame->subType << " words " << frame->headerWordA << ','
       << frame->headerWordB << " value " << +frame->extByte << ',' << frame->extValue << " ext "
       << frame->extWords[0] << ',' << frame->extWords[1] << ',' << frame->extWords[2] << ' '
       << std::string(frame->payload, frame->payload + frame->payloadLength);
  const std::string line = text.str();
  Sink::OnData(frame->linkID, kFromFrameCallback, line.data(), line.size(), frame->userData);
}

TEST_F(PreviewTest, TheFrameCallbackGetsEachKindOfHeaderTakenApart) {
  const std::string value = LittleEndian(9, 1) + LittleEndian(70000);
  const std::string words = LittleEndian(1) + LittleEndian(2) + LittleEndian(3) + LittleEndian(4);
  std::string other_start_code = Encode(MediaFrame{"F0"});
  other_start_code[3] = '\xF0';
  const std::pair<std::string, std::string> kFrames[] = {
      {Encode(MediaFrame{"plain", 9, 2, 1920, 1080}),
       "9/2 words 1920,1080 value 0,0 ext 0,0,0 plain"},
      {Encode(MediaFrame{"value", 8, 0, 0, 0, value}),
       "8/0 words 0,0 value 9,70000 ext 0,0,0 value"},
      {Encode(MediaFrame{"words", 26, 5, 0, 0, words}), "26/5 words 0,0 value 0,0 ext 1,2,3 words"},
      {Encode(MediaFrame{"short", 26, 8}), "26/8 words 0,0 value 0,0 ext 0,0,0 short"},
      {"junk" + Encode(MediaFrame{"inside"}) + "tail", "1/0 words 0,0 value 0,0 ext 0,0,0 inside"},
      {other_start_code, "1/0 words 0,0 value 0,0 ext 0,0,0 F0"},
      {other_start_code + Encode(MediaFrame{"FE"}), "1/0 words 0,0 value 0,0 ext 0,0,0 FE"},
  };
  Pellix_SetVideoNoQrxHeadFrameCallBack(DescribeFrame);
  const Stream stream = Start(kPreview);
  Bodies expected;
  for (const auto& [bytes, description] : kFrames) {
    stream.Send(0, bytes);
    expected.push_back(description);
  }
  EXPECT_EQ(sink_.WaitFor(expected.size()), expected);
  EXPECT_EQ(sink_.calls().back().link_id, stream.id);
}

TEST_F(PreviewTest, TheFrameCallbackIsSparedMalformedFrames) {
  const std::string good = Encode(MediaFrame{"good"});
  const std::string header_without_length = good.substr(0, 12);
  const std::string kMalformed[] = {
      "",
      "ab",
      "no start code anywhere in this body",
      header_without_length,
      good.substr(0, good.size() - 1),
      Encode(MediaFrame{""}),
      Encode(MediaFrame{"1234", 8}),
      Encode(MediaFrame{"12345678", 26, 5}),
      header_without_length + LittleEndian(0x7FFFFFFF) + "x",
      header_without_length + LittleEndian(0xFFFFFFFF) + "x",
  };
  Pellix_SetVideoNoQrxHeadFrameCallBack(DescribeFrame);
  const Stream stream = Start(kPreview);
  for (const std::string& body : kMalformed) stream.Send(0, body);
  stream.Send(0, good);
  EXPECT_EQ(sink_.WaitFor(1), Bodies{"1/0 words 0,0 value 0,0 ext 0,0,0 good"});
}

TEST_F(PreviewTest, TheFrameCallbackTakesOverAllButNoHeadPreviewsWhileItIsSet) {
  const Stream streams[] = {Start(kPreview), Start(kFilePlayback), Start(kNoHeadPreview)};
  size_t sent = 0;
  for (const PellixFrameCallback callback : {&DescribeFrame, PellixFrameCallback{}}) {
    Pellix_SetVideoNoQrxHeadFrameCallBack(callback);
    for (const Stream& stream : streams) {
      stream.Send(0, Encode(MediaFrame{"frame"}));
      sink_.WaitFor(++sent);
    }
  }
  EXPECT_EQ(sink_.flags(), (std::vector{kFromFrameCallback, kFromFrameCallback, 0, 1, 1, 0}));
}

}  // namespace
}  // namespace pellix::test
