// The request exports that have code of their own.
#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <vector>

#include "api/export_fixture.h"
#include "support/fill_message.h"

namespace pellix::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using IrregularExportsTest = ExportTest;

NvrMsg::IpcServerUri Camera(int channel, const std::string& ip = "10.0.0.1", int port = 80) {
  NvrMsg::IpcServerUri camera;
  FillMessage(camera);
  camera.set_chid(channel);
  camera.set_ip(ip);
  camera.set_port(port);
  return camera;
}

TEST_F(IrregularExportsTest, EachChecksItsArguments) {
  const int id = login_id_;
  const std::string camera = JsonOf(Camera(1));
  const char* const texts[] = {camera.c_str(), nullptr};
  const std::string too_long(65536, 'x');
  char out[8];
  unsigned size = sizeof out;
  int value = 0;
  const int results[] = {
      Pellix_SearchIPC(id, out, nullptr),
      Pellix_SetDecIPC(0, texts, 1),
      Pellix_SetDecIPC(id, nullptr, 1),
      Pellix_SetDecIPC(id, texts, 0),
      Pellix_SetDecIPC(id, texts, -1),
      Pellix_SetDecIPC(id, texts, 2),
      Pellix_GetPreviewSplit(id, out, nullptr),
      Pellix_GetAllRecordState(id, out, nullptr),
      Pellix_GetFormatDiskPrecentByDiskNo(id, 1, nullptr),
      Pellix_ListenStartOneNvr(0),
      Pellix_StartSendDebugLog(id, 0, 1),
      Pellix_GetNvrFuncState(id, out, nullptr, 1),
      Pellix_SetNvrFuncState(id, nullptr),
      Pellix_SetVideoChannelDetectParam(id, 0, nullptr),
      Pellix_GetNvrIntCounterValue(id, -1, &value),
      Pellix_SetMonitorChecker(id, nullptr),
      Pellix_DebugNvrCommand(id, nullptr, out, &size),
      Pellix_DebugNvrCommand(id, R"({"code":1})", out, nullptr),
      Pellix_AddAIUserInfo(id, nullptr),
      Pellix_DelAIUserInfo(id, nullptr),
      Pellix_IPCImageUpload(id, nullptr, "data", 4),
      Pellix_IPCImageUpload(id, too_long.c_str(), "data", 4),
      Pellix_IPCImageUpload(id, "text", nullptr, 4),
      Pellix_AiUserPicUpload(id, "text", "data", 0),
      Pellix_AiUserPicUpload(id, "text", "data", -1),
  };
  EXPECT_THAT(results, Each(PELLIX_ERR_INVALID_ARG));
  EXPECT_EQ(Pellix_PtzControl(id, nullptr), PELLIX_ERR_JSON_CONVERT);
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(IrregularExportsTest, TheStubsSucceedAndSendNothing) {
  for (const int id : {0, login_id_}) {
    EXPECT_EQ(Pellix_ChannelConfigExport(id, 0, 0, 0), PELLIX_OK);
    EXPECT_EQ(Pellix_ChannelConfigImport(id, 0, 0), PELLIX_OK);
    EXPECT_EQ(Pellix_GetNVRConfig(id, 0, 0, 0, 0, 0), PELLIX_OK);
    EXPECT_EQ(Pellix_SetNVRConfig(id, 0, 0, 0, 0), PELLIX_OK);
  }
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(IrregularExportsTest, FoundCamerasAreSortedNumericallyAndDuplicatesDropped) {
  const auto search = [&](char* out, unsigned* size) {
    return Pellix_SearchIPC(login_id_, out, size);
  };
  EXPECT_EQ(GetText(search).result, PELLIX_ERR_ACK_NO_DATA);
  recorder_.Answer(10288, AckWith("uri_list_info {}"));
  EXPECT_EQ(GetText(search), Ok("{}"));

  const NvrMsg::IpcServerUri found[] = {Camera(0, "no address"),     Camera(1, "192.0.2.1"),
                                        Camera(2, "10.0.0.20"),      Camera(3, "10.0.0.3"),
                                        Camera(4, "10.0.0.3", 70),   Camera(5, "10.0.0.3"),
                                        Camera(6, "255.255.255.255")};
  NvrMsg::AckMsg reply = Ack();
  for (const auto& camera : found) *reply.mutable_uri_list_info()->add_ipc_list() = camera;
  recorder_.Answer(10288, reply);
  NvrMsg::NvrServerUriList sorted;
  for (const int index : {4, 3, 2, 1, 0}) *sorted.add_ipc_list() = found[index];
  EXPECT_EQ(GetText(search), Ok(JsonOf(sorted)));
}

TEST_F(IrregularExportsTest, CamerasAreAddedInOrderUntilOneFails) {
  const std::string first = JsonOf(Camera(1));
  const std::string second = JsonOf(Camera(2));
  const char* const texts[] = {first.c_str(), second.c_str(), "{", first.c_str()};
  EXPECT_EQ(Pellix_SetDecIPC(login_id_, texts, 4), PELLIX_ERR_JSON_CONVERT);
  EXPECT_THAT(Requests(), SizeIs(2));
  EXPECT_EQ(recorder_.Take(10286).body, Camera(1).SerializeAsString());
  EXPECT_EQ(recorder_.Take(10286).body, Camera(2).SerializeAsString());
  EXPECT_THAT(TakeLog("Pellix_SetDecIPC"), ElementsAre(" error:last error:2"));

  EXPECT_EQ(Pellix_SetDecIPC(login_id_, texts, 2), PELLIX_OK);
}

TEST_F(IrregularExportsTest, ThePreviewSplitIsWrittenAsSignedNumbers) {
  const auto split = [&](char* out, unsigned* size) {
    return Pellix_GetPreviewSplit(login_id_, out, size);
  };
  EXPECT_EQ(GetText(split), Ok(R"({"split_mode":0,"split_index":0})"));
  recorder_.Answer(10404, AckWith("result_data: 4 result_data2: 4294967295"));
  EXPECT_EQ(GetText(split), Ok(R"({"split_mode":4,"split_index":-1})"));
  recorder_.Refuse(10404, kRefusal);
  EXPECT_EQ(GetText(split).result, kRefusal);
}

TEST_F(IrregularExportsTest, TheRecordStateIsEscapedAndEndsAtItsFirstNul) {
  const auto state = [&](char* out, unsigned* size) {
    return Pellix_GetAllRecordState(login_id_, out, size);
  };
  EXPECT_EQ(GetText(state), Ok(R"({"record_status_list":""})"));
  recorder_.Answer(104, AckWith(R"(result_str: "01\"\n\000rest")"));
  EXPECT_EQ(GetText(state), Ok(R"({"record_status_list":"01\"\n"})"));
}

TEST_F(IrregularExportsTest, OnlyTheLowHalfOfAPortIsSent) {
  EXPECT_EQ(Pellix_ModifyListenPort(login_id_, 70000), PELLIX_OK);
  EXPECT_EQ(TakeBody<NvrMsg::ReqCommonParam>(58), "data: 4464");
}

TEST_F(IrregularExportsTest, TheFormatProgressIsZeroAfterAFailure) {
  int percent = 50;
  recorder_.Refuse(92, kRefusal);
  EXPECT_EQ(Pellix_GetFormatDiskPrecentByDiskNo(login_id_, 1, &percent), kRefusal);
  EXPECT_EQ(percent, 0);
}

TEST_F(IrregularExportsTest, ASubscriptionNamesTheLoginAndTheReceiver) {
  Pellix_ListenStop();
  EXPECT_EQ(Pellix_ListenStartOneNvr(login_id_), PELLIX_OK);
  EXPECT_EQ(TakeBody<NvrMsg::NvrAlarmListenInfo>(20),
            "user_id: " + std::to_string(login_id_) +
                R"( server_id: 0 server_port: 0 server_ip: "127.0.0.1")");
}

TEST_F(IrregularExportsTest, TheFunctionStateIsTwoOfTheCommonSettings) {
  int flag = 1;
  const auto state = [&](char* out, unsigned* size) {
    return Pellix_GetNvrFuncState(login_id_, out, size, flag);
  };
  EXPECT_EQ(GetText(state).result, PELLIX_ERR_ACK_NO_DATA);

  NvrMsg::AckMsg reply = Ack();
  NvrMsg::NvrCommonParam& common = *reply.mutable_nvr_common_info();
  FillMessage(common);
  common.set_sync_ipc_time(4294967295);
  common.set_motion_detect_opt(2);
  recorder_.Answer(10240, reply);
  EXPECT_EQ(GetText(state), Ok(R"({"sync_ipc_time":-1,"motion_detect_opt":2})"));
  flag = 0;
  common.clear_sync_ipc_time();
  recorder_.Answer(10242, reply);
  EXPECT_EQ(GetText(state), Ok(R"({"sync_ipc_time":0,"motion_detect_opt":2})"));

  EXPECT_EQ(Pellix_SetNvrFuncState(login_id_, R"({"sync_ipc_time":1})"), PELLIX_ERR_JSON_CONVERT);
  EXPECT_EQ(Pellix_SetNvrFuncState(login_id_, R"({"sync_ipc_time":1,"motion_detect_opt":0})"),
            PELLIX_OK);
  EXPECT_EQ(TakeBody<NvrMsg::ReqSetNvrCommonInfo>(10244), "motion_detect_opt: 0 sync_ipc_time: 1");
}

TEST_F(IrregularExportsTest, TheGetAndTheSetOfVideoDetectionNumberTheirTypesDifferently) {
  NvrMsg::AckMsg reply = Ack();
  FillMessage(*reply.mutable_video_detect_info());
  recorder_.OnAnyOther([reply](const Request& request) { request.Reply(reply); });
  NvrMsg::ReqSetVideoChannelDetectInfo change;
  FillMessage(change);

  const struct Case {
    int type, get, alternative_get, set;
  } cases[] = {{0, 10052, 10054, 10056},
               {1, 10300, 10301, 10303},
               {2, 10310, 10312, 10314},
               {3, 10310, 10312, 10056},
               {-1, 10310, 10312, 10056}};
  for (const Case& kind : cases) {
    SCOPED_TRACE(kind.type);
    for (const int flag : {1, 0}) {
      const auto get = [&](char* out, unsigned* size) {
        return Pellix_GetVideoChannelDetectParam(login_id_, 9, kind.type, out, size, flag);
      };
      EXPECT_EQ(GetText(get), Ok(JsonOf(reply.video_detect_info())));
      EXPECT_EQ(TakeBody<NvrMsg::ReqChannelParam>(flag ? kind.get : kind.alternative_get),
                "chid: 9");
    }
    EXPECT_EQ(Pellix_SetVideoChannelDetectParam(login_id_, kind.type, JsonOf(change).c_str()),
              PELLIX_OK);
    EXPECT_EQ(recorder_.Take(kind.set).body, change.SerializeAsString());
    EXPECT_THAT(TakeLog("Pellix_SetVideoChannelDetectParam"),
                ElementsAre(" error:set video detect ret: 0"));
  }
}

TEST_F(IrregularExportsTest, AFaceAlarmIsChosenByPosition) {
  const auto alarm = [&](int position) {
    return GetText([&](char* out, unsigned* size) {
      return Pellix_GetFacePictureAlarmConfigByChinID(login_id_, position, out, size);
    });
  };
  EXPECT_EQ(alarm(0).result, PELLIX_ERR_ACK_NO_DATA);

  NvrMsg::AckMsg reply = Ack();
  NvrMsg::FacePictureAlarmConfig& config = *reply.mutable_face_alarm_config();
  FillMessage(config);
  config.mutable_alarm_info_list(0)->set_chid(1);
  config.mutable_alarm_info_list(1)->set_chid(0);
  recorder_.Answer(10462, reply);
  EXPECT_EQ(alarm(1), Ok(JsonOf(config.alarm_info_list(1))));
  EXPECT_EQ(alarm(2).result, PELLIX_ERR_ACK_NO_DATA);
  EXPECT_EQ(alarm(-1).result, PELLIX_ERR_ACK_NO_DATA);
}

TEST_F(IrregularExportsTest, AMonitorRecordTravelsAlone) {
  EXPECT_EQ(Pellix_SetMonitorRepair(login_id_, R"({"device_type":2})"), PELLIX_ERR_JSON_CONVERT);
  const std::tuple<decltype(&Pellix_SetMonitorChecker), const char*, const char*> cases[] = {
      {Pellix_SetMonitorChecker, R"({"checker_name":"YQ==","checker_mark":"Yg=="})",
       R"(checker { checker_name: "a" checker_mark: "b" })"},
      {Pellix_SetMonitorMaintain, R"({"maintain_type":1,"maintain_result":3})",
       "maintain { maintain_type: 1 maintain_result: 3 }"},
      {Pellix_SetMonitorRepair, R"({"device_type":2,"trouble_type":5})",
       "repair { device_type: 2 trouble_type: 5 }"},
  };
  for (const auto& [set, json, body] : cases) {
    EXPECT_EQ(set(login_id_, json), PELLIX_OK);
    EXPECT_EQ(TakeBody<NvrMsg::ReqSetMonitorInfo>(10092), body);
  }
}

TEST_F(IrregularExportsTest, ADebugAnswerIsDecodedAndHasNoSizeQuery) {
  constexpr char kCommand[] = R"({"code":7,"str_info":"ls"})";
  const struct {
    std::string reply;
    bool null_out;
    unsigned size;
    int result;
    unsigned size_after;
    std::string out_after;
  } cases[] = {
      {"result_str: 'YWJj'", false, 4, PELLIX_OK, 3, {"abc\0", 4}},
      {"result_str: 'YWJj'", false, 3, PELLIX_ERR_BUFFER_TOO_SMALL, 4, "????"},
      {"result_str: 'YWJj'", true, 2, PELLIX_OK, 2, "????"},
      {"result_str: 'YQBj'", false, 4, PELLIX_OK, 3, {"a\0??", 4}},
      {"result_str: '*'", false, 4, PELLIX_OK, 0, {"\0???", 4}},
      {"", false, 4, PELLIX_OK, 4, "????"},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.reply);
    recorder_.Answer(40770, AckWith(expected.reply));
    std::string out = "????";
    unsigned size = expected.size;
    EXPECT_EQ(Pellix_DebugNvrCommand(login_id_, kCommand, expected.null_out ? nullptr : out.data(),
                                     &size),
              expected.result);
    EXPECT_EQ(size, expected.size_after);
    EXPECT_EQ(out, expected.out_after);
    EXPECT_EQ(TakeBody<NvrMsg::ReqDebugNvrCommandMsg>(40770), R"(code: 7 str_info: "ls")");
  }
}

TEST_F(IrregularExportsTest, APersonIsAddedWithoutAnIdAndDeletedByCard) {
  EXPECT_EQ(Pellix_AddAIUserInfo(login_id_, R"({"user_name":"YQ==","card_id":"c"})"),
            PELLIX_ERR_JSON_CONVERT);
  EXPECT_EQ(Pellix_AddAIUserInfo(login_id_, R"({"user_id":57,"user_name":"YQ==","card_id":"c"})"),
            PELLIX_OK);
  EXPECT_EQ(TakeBody<NvrMsg::AIFaceUserInfo>(30206), R"(user_id: 0 user_name: "a" card_id: "c")");

  for (const std::string card : {"c", ""}) {
    EXPECT_EQ(Pellix_DelAIUserInfo(login_id_, card.c_str()), PELLIX_OK);
    EXPECT_EQ(TakeBody<NvrMsg::ReqDelAiUserInfo>(30208), "card_id: \"" + card + '"');
  }
}

TEST_F(IrregularExportsTest, APictureIsTheBodyAndItsTextTheExtension) {
  const std::string picture = Pattern(3000);
  const std::string longest_text(65535, 'x');
  const int size = static_cast<int>(picture.size());
  EXPECT_EQ(Pellix_IPCImageUpload(login_id_, longest_text.c_str(), picture.data(), size),
            PELLIX_OK);
  const Request image = recorder_.Take(30100);
  EXPECT_TRUE(image.ext == longest_text && image.body == picture);

  recorder_.Refuse(30300, kRefusal);
  EXPECT_EQ(Pellix_AiUserPicUpload(login_id_, "", picture.data(), size), kRefusal);
  const Request portrait = recorder_.Take(30300);
  EXPECT_TRUE(portrait.ext.empty() && portrait.body == picture);
}

}  // namespace
}  // namespace pellix::test
