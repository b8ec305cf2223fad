// The rules that all request exports share, each shown on one export of its form.
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <string>

#include "api/export_fixture.h"

namespace pellix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ExportFormsTest = ExportTest;

TEST_F(ExportFormsTest, MissingArgumentsAreRejectedBeforeAnythingElse) {
  char out[8];
  unsigned size = sizeof out;
  const int id = login_id_;
  const int results[] = {
      Pellix_GetNvrSysConfig(id, out, nullptr),
      Pellix_GetVideoChannelParam(id, 0, out, nullptr),
      Pellix_GetNvrUserInfo(id, nullptr, out, &size),
      Pellix_GetNvrUserInfo(id, "{", out, nullptr),
      Pellix_SetNvrNtpConfig(id, nullptr),
      Pellix_SetNvrNtpConfig(0, "{"),
      Pellix_GetNVRTime(id, nullptr),
  };
  EXPECT_THAT(results, ::testing::Each(PELLIX_ERR_INVALID_ARG));
  EXPECT_EQ(size, sizeof out);
  EXPECT_THAT(Requests(), IsEmpty());
  EXPECT_THAT(TakeLog("Pellix_GetNVRTime"), ElementsAre(" error:last error:3002"));
}

TEST_F(ExportFormsTest, JsonThatDoesNotConvertIsNotSent) {
  unsigned size = 0;
  for (const char* json : {"", "{", "[1]", "{}", R"({"disk_slot":1})"}) {
    EXPECT_EQ(Pellix_SetRaidCardCache(login_id_, json), PELLIX_ERR_JSON_CONVERT) << json;
    EXPECT_EQ(Pellix_GetRaidActivityRate(login_id_, json, nullptr, &size), PELLIX_ERR_JSON_CONVERT)
        << json;
  }
  EXPECT_THAT(Requests(), IsEmpty());

  EXPECT_EQ(Pellix_SetRaidCardCache(login_id_, R"({"controller_index":1,"unknown":2})"), PELLIX_OK);
  EXPECT_EQ(TakeBody<NvrMsg::ReqRaidParam>(30410), "controller_index: 1");
}

TEST_F(ExportFormsTest, TheBufferNeedsRoomForTheTerminator) {
  const std::string text = kInitialNtpJson;
  const std::string untouched(text.size() + 2, '?');
  std::string buffer = untouched;

  auto size = static_cast<unsigned>(text.size());
  EXPECT_EQ(Pellix_GetNvrNtpConfig(login_id_, buffer.data(), &size, 1),
            PELLIX_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, text.size() + 1);
  EXPECT_EQ(buffer, untouched);
  EXPECT_THAT(TakeLog("Pellix_GetNvrNtpConfig"), ElementsAre(" error:last error:16"));

  EXPECT_EQ(Pellix_GetNvrNtpConfig(login_id_, buffer.data(), &size, 1), PELLIX_OK);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(buffer, text + '\0' + '?');
  EXPECT_THAT(TakeLog("Pellix_GetNvrNtpConfig"), IsEmpty());
}

TEST_F(ExportFormsTest, OnlyTheLowByteOfTheFlagSelects) {
  const std::pair<int, int> cases[] = {
      {1, 10170}, {-1, 10170}, {257, 10170}, {0, 10172}, {256, 10172}};
  for (const auto& [flag, msg_id] : cases) {
    unsigned size = 0;
    Pellix_GetNvrNtpConfig(login_id_, nullptr, &size, flag);
    EXPECT_EQ(Requests().back().msg_id, msg_id) << "flag " << flag;
  }
}

TEST_F(ExportFormsTest, AnAbsentFieldIsAnErrorButAnEmptyOneIsNot) {
  const auto cards = [&](char* out, unsigned* size) {
    return Pellix_GetRaidCardList(login_id_, out, size);
  };
  for (const char* reply : {"", "raid_msg {}", "raid_msg { pysical_disk_list {} }"}) {
    recorder_.Answer(30400, AckWith(reply));
    EXPECT_EQ(GetText(cards).result, PELLIX_ERR_ACK_NO_DATA) << reply;
  }
  recorder_.Answer(30400, AckWith("raid_msg { raid_card_list {} }"));
  EXPECT_EQ(GetText(cards), Ok("{}"));

  recorder_.Answer(10170, Ack());
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_ERR_ACK_NO_DATA);
}

TEST_F(ExportFormsTest, AValueIsStoredOnlyOnSuccessAndIsZeroWhenAbsent) {
  int value = -1;
  recorder_.Refuse(10496, kRefusal);
  EXPECT_EQ(Pellix_GetNvrIntCounterValue(login_id_, 0, &value), kRefusal);
  EXPECT_EQ(value, -1);

  recorder_.Answer(10496, Ack());
  EXPECT_EQ(Pellix_GetNvrIntCounterValue(login_id_, 0, &value), PELLIX_OK);
  EXPECT_EQ(value, 0);
}

TEST_F(ExportFormsTest, AnExportsOwnLineIsWrittenOnSuccessToo) {
  EXPECT_EQ(Pellix_SetNVRTime(login_id_, 1), PELLIX_OK);
  EXPECT_THAT(TakeLog("Pellix_SetNVRTime"), ElementsAre(" error:REQ_SET_NVR_TIME ret: 0"));
}

// Tools read what the handlers made of each answer in the dispatcher's log.
TEST_F(ExportFormsTest, TheLogTellsWhyAnAnswerWasNotTaken) {
  constexpr uint32_t kUnawaitedSeq = 0x6FFFFFF0;
  const LinkPtr link = recorder_.Link(login_id_);
  link->Send(REQ_GET_NETWORK_NTP + 1, kUnawaitedSeq, Ack());
  link->Send(REQ_GET_NETWORK_NTP + 1, kUnawaitedSeq);
  link->Send(ACK_EXPORT_NVR_CONFIG, kUnawaitedSeq, "\xFF");
  // Its answer comes behind them on the same link.
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_OK);

  const auto line = [](const char* start) {
    return ::testing::Contains(::testing::StartsWith(start));
  };
  const std::vector<std::string> log = TakeLog("CPacketDispatch::OnDispatch");
  EXPECT_THAT(log, line(":10171 OnMessageRecv ret 3,"));
  EXPECT_THAT(log, line(":10171 OnMessageRecv ret 2,"));
  EXPECT_THAT(log, line(":   31 OnMessageRecv ret 1,"));
}

// Only the lower bound is checked, which no load can break.
TEST_F(ExportFormsTest, SlowRequestsWaitTheirMultipleOfTheTimeOut) {
  constexpr std::chrono::milliseconds kTimeout(60);
  constexpr char kFiles[] = R"({"chid":1,"start_time":2,"end_time":3,"file_type":4})";
  const int id = login_id_;
  int value = 0;
  unsigned size = 0;
  const struct {
    int msg_id;
    int factor;
    std::function<int()> call;
  } cases[] = {
      {30, 2, [&] { return Pellix_ConfigExport(id, nullptr, 0, &size); }},
      {90, 32, [&] { return Pellix_FormatDiskByDiskNo(id, 1); }},
      {10016, 6, [&] { return Pellix_SearchFile(id, kFiles, &value); }},
      {10288, 6, [&] { return Pellix_SearchIPC(id, nullptr, &size); }},
      {10510, 6, [&] { return Pellix_QueryFileCount(id, kFiles, &value); }},
      {10512, 2, [&] { return Pellix_SearchFileExisted(id, kFiles, &value); }},
      {30100, 10, [&] { return Pellix_IPCImageUpload(id, "text", "data", 4); }},
      {30300, 2, [&] { return Pellix_AiUserPicUpload(id, "text", "data", 4); }},
  };
  const ShortTimeout timeout(kTimeout.count());
  for (const auto& [msg_id, factor, call] : cases) {
    recorder_.Ignore(msg_id);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(), PELLIX_ERR_WAIT_TIMEOUT) << msg_id;
    EXPECT_GT(std::chrono::steady_clock::now() - start, factor * kTimeout - kTimeout / 2) << msg_id;
  }
}

}  // namespace
}  // namespace pellix::test
