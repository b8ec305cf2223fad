// Every export that is just a form with a message id, a request and a reply field.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "api/export_fixture.h"
#include "support/fill_message.h"

namespace pellix::test {
namespace {

using google::protobuf::Message;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr int kResultData = 4711;

// Supplies an export's arguments by their types. The integers before the output are 5, 6 and 7.
struct Arguments {
  template <class Type>
  Type Next() {
    if constexpr (std::is_same_v<Type, const char*>) {
      return json.c_str();
    } else if constexpr (std::is_same_v<Type, char*>) {
      past_output = true;
      return null_out ? nullptr : out.data();
    } else if constexpr (std::is_same_v<Type, unsigned*>) {
      return &size;
    } else if constexpr (std::is_same_v<Type, int*>) {
      has_value = true;
      return &value;
    } else {
      return past_output ? flag : integer++;
    }
  }

  std::string json;
  std::string out = std::string(64 * 1024, '?');
  unsigned size = static_cast<unsigned>(out.size());
  bool null_out = false;
  int flag = 1;
  int integer = 5;
  int value = -1;
  bool has_value = false;
  bool past_output = false;
};

std::unique_ptr<Message> NewMessage(const std::string& type) {
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  const auto* descriptor = pool->FindMessageTypeByName("NvrMsg." + type);
  auto* factory = google::protobuf::MessageFactory::generated_factory();
  return std::unique_ptr<Message>(factory->GetPrototype(descriptor)->New());
}

struct Row {
  // `second_id` is the one that a flag of 0 selects.
  template <class... Parameters>
  Row(const char* export_name, int(PELLIX_CALL* function)(int, Parameters...), int first_id,
      int second_id = 0)
      : name(export_name), id(first_id), alternative_id(second_id) {
    call = [function](int login_id, [[maybe_unused]] Arguments& arguments) {
      return std::apply(function, std::tuple{login_id, arguments.Next<Parameters>()...});
    };
  }

  // The request is filled from JSON.
  Row& Takes(const char* type) { return Sends(type, ""); }
  // The request is built from the integers.
  Row& Sends(const char* type, const char* text) {
    request_type = type;
    request_text = text;
    return *this;
  }
  Row& Gives(const char* field_path) { return With(reply_path, field_path); }
  Row& Raw() { return With(raw_bytes, true); }
  Row& NeedsOut() { return With(needs_out, true); }
  // The start of the export's own line when the recorder refuses.
  Row& Logs(const char* text) { return With(own_line, text); }

  template <class Member, class Value>
  Row& With(Member& member, Value value) {
    member = value;
    return *this;
  }

  std::string name;
  std::function<int(int login_id, Arguments&)> call;
  int id;
  int alternative_id;
  std::string request_type;
  std::string request_text;
  std::string reply_path;
  std::string own_line;
  bool raw_bytes = false;
  bool needs_out = false;
};

#define EXPORT(name, ...) Row("Pellix_" #name, Pellix_##name, __VA_ARGS__)

// The ids are literal, so that a wrong value among the library's constants shows.
std::vector<Row> Rows() {
  return {
      EXPORT(GetCruiseParam, 10250).Sends("ReqChannelParam", "chid: 5").Gives("ptz_cruise_info"),
      EXPORT(SetCruiseParam, 10252).Takes("ReqSetPtzCruiseInfo"),
      EXPORT(GetNvrCapabilities, 10020)
          .Gives("capability")
          .Logs(" error:GET_NVR_CAPABILITIES ret: 23"),
      EXPORT(GetNvrModleInfo, 10232).Gives("model_info"),
      EXPORT(SetNvrModleInfo, 10234).Takes("ReqSetNvrModelInfo"),
      EXPORT(RestoreAllConfig, 34).Logs(" error:REQ_RESTORE_ALL_CONFIG ret: 23"),
      EXPORT(SetNVRTime, 52)
          .Sends("ReqCommonParam", "data: 5")
          .Logs(" error:REQ_SET_NVR_TIME ret: 23"),
      EXPORT(GetNVRTime, 50).Logs(" error:REQ_GET_NVR_TIME ret: 23"),
      EXPORT(ModifyListenPort, 58)
          .Sends("ReqCommonParam", "data: 5")
          .Logs(" error:REQ_MODIFY_LISTEN_PORT ret: 23"),
      EXPORT(Reboot, 54).Logs(" error:REQ_NVR_REBOOT ret: 23"),
      EXPORT(ShutDown, 56).Logs(" error:REQ_NVR_SHUT_DOWN ret: 23"),
      EXPORT(LockDisk, 84).Sends("ReqCommonParam", "data: 5"),
      EXPORT(UnlockDisk, 86).Sends("ReqCommonParam", "data: 5"),
      EXPORT(GetDiskInfo, 88).Gives("disk_list").Logs(":REQ_GET_DISK_INFO ret: 23, userID:"),
      EXPORT(ListIPC, 10280).Gives("uri_list_info"),
      EXPORT(ModifyIPC, 10282).Takes("ReqSetServerUriInfo"),
      EXPORT(RemoveIPC, 10284).Sends("ReqChannelParam", "chid: 5"),
      EXPORT(AddIPC, 10286).Takes("IpcServerUri"),
      EXPORT(SearchOnlineUser, 60)
          .Gives("online_user_list")
          .Logs(":REQ_SEARCH_ONLINE_USER ret: 23"),
      EXPORT(ClearOnlineUser, 62)
          .Sends("ReqCommonParam", "data: 5")
          .Logs(":REQ_CLEAR_ONLINE_USER ret: 23"),
      EXPORT(SetPreviewSplit, 10400)
          .Takes("NvrPreviewSplit")
          .Logs(":REQ_SET_PREVIEW_SPLIT ret: 23"),
      EXPORT(RestorePreviewSplit, 10402).Logs(":REQ_RESTORE_PREVIEW_SPLIT ret: 23"),
      EXPORT(SetIpcStreamTransPort, 10426)
          .Takes("IpcStreamTransPort")
          .Logs(":REQ_SET_IPC_STREAM_TRANS_PORT ret:23"),
      EXPORT(ClearIpcStreamTransPort, 10428).Logs(":REQ_CLEAR_IPC_STREAM_TRANS_PORT ret:23"),
      EXPORT(PtzControl, 40).Takes("ReqPtzControl"),
      EXPORT(PTZCtrl, 40).Sends("ReqPtzControl", "chid: 5 ptz_cmd: 6 value: 7"),
      EXPORT(PTZ3DRoomCtrl, 46).Takes("Ptz3DZoomParam"),
      EXPORT(PTZCruiseStart, 42).Sends("ReqPtzCruiseStart", "chid: 5 cruise_path_index: 6"),
      EXPORT(PTZCruiseStop, 44).Sends("ReqChannelParam", "chid: 5"),
      EXPORT(FormatDiskByDiskNo, 90)
          .Sends("ReqCommonParam", "data: 5")
          .Logs(" error:REQ_FORMAT_DISK 5 ret: 23"),
      EXPORT(GetFormatDiskPrecentByDiskNo, 92).Sends("ReqCommonParam", "data: 5"),
      EXPORT(ListenStopOneNvr, 22),
      EXPORT(StartSendDebugLog, 20450),
      EXPORT(StopSendDebugLog, 20453),
      EXPORT(FileLock, 80).Takes("FileInfo"),
      EXPORT(FileUnlock, 82).Takes("FileInfo"),
      EXPORT(RecordStart, 100).Sends("ReqCommonParam", "data: 5 data2: 6"),
      EXPORT(RecordStop, 102).Sends("ReqCommonParam", "data: 5"),
      EXPORT(GetNvrSysConfig, 10000).Gives("nvr_sys_info"),
      EXPORT(GetNvrVersionConfig, 10004).Gives("nvr_version"),
      EXPORT(GetNvrCommonConfig, 10240, 10242).Gives("nvr_common_info"),
      EXPORT(SetNvrCommonConfig, 10244).Takes("ReqSetNvrCommonInfo"),
      EXPORT(RestoreNvrCommonConfig, 10246),
      EXPORT(GetVideoChannelParam, 10024)
          .Sends("ReqChannelParam", "chid: 5")
          .Gives("video_channel_info"),
      EXPORT(SetVideoChannelParam, 10026).Takes("ReqSetVideoChannelInfo"),
      EXPORT(GetNvrPreviewParam, 10028, 10030).Gives("preview_info"),
      EXPORT(SetNvrPreviewParam, 10032).Takes("ReqSetPreviewInfo"),
      EXPORT(RestoreNvrPreviewParam, 10122),
      EXPORT(GetVideoEncoderChannelParam, 10036)
          .Sends("ReqChannelParam", "chid: 5")
          .Gives("video_encode_info"),
      EXPORT(SetVideoEncoderChannelParam, 10038).Takes("ReqSetVideoEncoderInfo"),
      EXPORT(GetNvrDisplayMode, 10410, 10412).Gives("nvr_display_mode"),
      EXPORT(SetNvrDisplayMode, 10414).Takes("ReqSetNvrDisplayMode"),
      EXPORT(GetNvrPhonescreenParam, 10076, 10078).Gives("phone_info"),
      EXPORT(SetNvrPhonescreenParam, 10080).Takes("ReqSetPhoneInfo"),
      EXPORT(RestoreVideoChannelDetectParam, 10128),
      EXPORT(GetNvrVideodetectParam, 10052, 10054)
          .Sends("ReqChannelParam", "chid: 5")
          .Gives("video_detect_info"),
      EXPORT(SetNvrVideodetectParam, 10056).Takes("ReqSetVideoChannelDetectInfo"),
      EXPORT(GetNvrVideoLossParam, 10300, 10301)
          .Sends("ReqChannelParam", "chid: 5")
          .Gives("video_detect_info"),
      EXPORT(SetNvrVideoLossParam, 10303).Takes("ReqSetVideoChannelDetectInfo"),
      EXPORT(GetNvrVideoBlindParam, 10310, 10312)
          .Sends("ReqChannelParam", "chid: 5")
          .Gives("video_detect_info"),
      EXPORT(SetNvrVideoBlindParam, 10314).Takes("ReqSetVideoChannelDetectInfo"),
      EXPORT(GetCameraAlarmDetectParam, 10430, 10432)
          .Sends("ReqAlarmParam", "alarm_id: 5")
          .Gives("alarm_in_param")
          .NeedsOut(),
      EXPORT(SetCameraAlarmDetectParam, 10434).Takes("ReqSetAlarmInDetectInfo"),
      EXPORT(GetAlarmInDetectParam, 10058, 10060)
          .Sends("ReqAlarmParam", "alarm_id: 5")
          .Gives("alarm_in_param")
          .NeedsOut(),
      EXPORT(SetAlarmInDetectParam, 10062).Takes("ReqSetAlarmInDetectInfo"),
      EXPORT(RestoreAlarmInDetectParam, 10226),
      EXPORT(GetNvrAlarmOutDetectConfig, 10058, 10060)
          .Sends("ReqAlarmParam", "alarm_id: 5")
          .Gives("alarm_in_param"),
      EXPORT(SetNvrAlarmOutDetectConfig, 10062).Takes("ReqSetAlarmInDetectInfo"),
      EXPORT(GetNvrAlarmOutStrategy, 10064, 10066).Gives("alarm_out_param"),
      EXPORT(SetNvrAlarmOutStrategy, 10068).Takes("ReqSetAlarmOutStrategyParam"),
      EXPORT(GetNvrAlarmOutStatus, 26).Gives("alarm_status_list"),
      EXPORT(GetExceptionDetectParam, 10082, 10084).Gives("exception_detect"),
      EXPORT(SetExceptionDetectParam, 10086).Takes("ReqSetExceptionInfo"),
      EXPORT(RestoreExceptionDetectParam, 10228),
      EXPORT(GetNvrExceptionDetectConfig, 10082, 10084).Gives("exception_detect"),
      EXPORT(SetNvrExceptionDetectConfig, 10086).Takes("ReqSetExceptionInfo"),
      EXPORT(GetNvrDefenceParam, 10072).Gives("defence_param"),
      EXPORT(SetNvrDefenceParam, 10074).Takes("ReqSetDefenceInfo"),
      EXPORT(GetFacePictureAlarmConfig, 10462).Gives("face_alarm_config"),
      EXPORT(SetFacePictureAlarmInfo, 10464).Takes("ReqSetFacePictureAlarmConfig"),
      EXPORT(GetFacePictureBaseConfig, 10452).Gives("face_base_config"),
      EXPORT(SetFacePictureBaseConfig, 10454).Takes("ReqSetFacePictureBaseConfig"),
      EXPORT(GetNvrSysMaintainParam, 10350, 10352).Gives("sys_maintain_info"),
      EXPORT(SetNvrSysMaintainParam, 10354).Takes("ReqSetNvrSysMaintainParam"),
      EXPORT(RestoreNvrSysMaintainParam, 10354),
      EXPORT(GetDiskGroupParam, 10260, 10262).Gives("disk_group_info"),
      EXPORT(SetDiskGroupDiskParam, 10266).Takes("ReqSetDiskGroupDisk"),
      EXPORT(RestoreDiskGroupParam, 10268),
      EXPORT(GetDiskGroupChannelParam, 10440, 10442).Gives("record_disk_group_config"),
      EXPORT(SetDiskGroupChannelParam, 10444).Takes("RecordChannelDiskGroupConfig"),
      EXPORT(GetNvrVideoScheduleConfig, 10040, 10042)
          .Sends("ReqChannelParam", "chid: 5")
          .Gives("record_schedule_info"),
      EXPORT(SetNvrVideoScheduleConfig, 10044).Takes("ReqSetRecordScheduleInfo"),
      EXPORT(RestoreVideoScheduleConfig, 10126),
      EXPORT(GetNvrRecordStrategyConfig, 10046, 10048).Gives("record_strategy_info"),
      EXPORT(SetNvrRecordStrategyConfig, 10050).Takes("ReqSetRecordStrategyInfo"),
      EXPORT(GetNvrHotBackupConfig, 10320, 10322).Gives("hot_backup"),
      EXPORT(SetNvrHotBackupConfig, 10324).Takes("ReqSetHotBackupInfo"),
      EXPORT(GetNvrIntCounterConfig, 10490, 10492).Gives("counter"),
      EXPORT(SetNvrIntCounterConfig, 10494).Sends("ReqCommonParam", "data: 5 data2: 6"),
      EXPORT(GetNvrIntCounterValue, 10496).Sends("ReqCommonParam", "data: 5"),
      EXPORT(RestoreDefalutAllNetworkInfo, 10136),
      EXPORT(GetNvrNetworkListConfig, 10130, 10132).Gives("network_list"),
      EXPORT(SetNvrNetworkListConfig, 10134).Takes("ReqSetNetworkList"),
      EXPORT(GetNvrPortConfig, 10140, 10142).Gives("network_port"),
      EXPORT(SetNvrPortConfig, 10144).Takes("ReqSetNetworkPort"),
      EXPORT(GetNvrNetDnsConfig, 10150, 10152).Gives("network_dns"),
      EXPORT(SetNvrNetDnsConfig, 10154).Takes("ReqSetNetworkDns"),
      EXPORT(GetNvrbroadCastConfig, 10160, 10162).Gives("network_broadcast"),
      EXPORT(SetNvrBroadCastConfig, 10164).Takes("ReqSetNetworkBroadcast"),
      EXPORT(GetNvrNtpConfig, 10170, 10172).Gives("network_ntp"),
      EXPORT(SetNvrNtpConfig, 10174).Takes("ReqSetNetworkNtp"),
      EXPORT(GetNvrDdnsConfig, 10180, 10182).Gives("network_ddns"),
      EXPORT(SetNvrDdnsConfig, 10184).Takes("ReqSetNetworkDDNS"),
      EXPORT(GetNvrPppoeConfig, 10190, 10192).Gives("network_pppoe"),
      EXPORT(SetNvrPppoeConfig, 10194).Takes("ReqSetNetworkPPPOE"),
      EXPORT(GetNvrEmailConfig, 10200, 10202).Gives("network_email"),
      EXPORT(SetNvrEmailConfig, 10204).Takes("ReqSetNetworkEmail"),
      EXPORT(GetNvrFtpConfig, 10210, 10212).Gives("network_ftp"),
      EXPORT(SetNvrFtpConfig, 10214).Takes("ReqSetNetworkFtp"),
      EXPORT(GetNvrUpnpConfig, 10220, 10222).Gives("network_upnp"),
      EXPORT(SetNvrUpnpConfig, 10224).Takes("ReqSetNetworkUpnp"),
      EXPORT(GetNvrGb28181Param, 10094, 10096).Gives("gb28181_info"),
      EXPORT(SetNvrGb28181Param, 10098).Takes("ReqSetGB28181Info"),
      EXPORT(GetNvrAlarmCenterParam, 10290, 10292).Gives("alarm_center"),
      EXPORT(SetNvrAlarmCenterParam, 10294).Takes("ReqSetAlarmCenterInfo"),
      EXPORT(GetNvrMonitorParam, 10088, 10090).Gives("monitor_info"),
      EXPORT(SetNvrMonitorParam, 10092).Takes("ReqSetMonitorInfo"),
      EXPORT(RestoreNvrMonitorParam, 10228),
      EXPORT(GetNvrUserPrivilege, 10100).Gives("user_privilege"),
      EXPORT(GetNvrUserInfo, 10102).Takes("ReqGetUserInfo").Gives("user_and_group_list"),
      EXPORT(GetNvrUsergroupInfo, 10104).Takes("ReqGetUserGroupInfo").Gives("user_and_group_list"),
      EXPORT(AddUserInfo, 10106).Takes("ReqAddUserInfo"),
      EXPORT(ReqModifyUserInfo, 10108).Takes("ReqModifyUserInfo"),
      EXPORT(DeleteUserInfo, 10110).Takes("ReqDeleteUserInfo"),
      EXPORT(AddUserGroupInfo, 10112).Takes("ReqAddUserGroupBaseConfig"),
      EXPORT(ReqModifyUserGroupInfo, 10114).Takes("ReqModifyUserGroupInfo"),
      EXPORT(DeleteUserGroupInfo, 10116).Takes("ReqDeleteUserGroupInfo"),
      EXPORT(RestoreDefaultUserInfo, 10120),
      EXPORT(GetNvrSysloglist, 10018).Takes("ReqGetNvrSyslogList").Gives("nvr_log_list").NeedsOut(),
      EXPORT(SetNvrSyslogInfo, 10014).Takes("ReqSetNvrSyslog"),
      EXPORT(GetRaidCardList, 30400).Gives("raid_msg.raid_card_list").Raw(),
      EXPORT(GetRaidLogicalDiskInfo, 30402)
          .Takes("ReqRaidParam")
          .Gives("raid_msg.logical_disk_state")
          .Raw(),
      EXPORT(GetRaidPhysicalDiskList, 30404)
          .Takes("ReqRaidParam")
          .Gives("raid_msg.pysical_disk_list")
          .Raw(),
      EXPORT(ConvertToHotDisk, 30408).Takes("ReqRaidParam").Raw(),
      EXPORT(SetRaidCardCache, 30410).Takes("ReqRaidParam").Raw(),
      EXPORT(SilenceRaidAlarm, 30412).Takes("ReqRaidParam").Raw(),
      EXPORT(RaidLocateDisk, 30414).Takes("ReqRaidParam").Raw(),
      EXPORT(GetRaidActivityEnabled, 30416)
          .Takes("ReqRaidParam")
          .Gives("raid_msg.activity_value")
          .Raw(),
      EXPORT(GetRaidActivityRate, 30418)
          .Takes("ReqRaidParam")
          .Gives("raid_msg.activity_value")
          .Raw(),
      EXPORT(SetRaidActivityEnabled, 30420).Takes("ReqRaidParam").Raw(),
      EXPORT(SetRaidActivityRate, 30422).Takes("ReqRaidParam").Raw(),
      EXPORT(StartRaidActivity, 30424).Takes("ReqRaidParam").Raw(),
      EXPORT(GetRaidActivityProgress, 30426)
          .Takes("ReqRaidParam")
          .Gives("raid_msg.raid_array_progress")
          .Raw(),
      EXPORT(DeleteRaidLogicalDisk, 30428).Takes("ReqRaidParam").Raw(),
      EXPORT(CreateRaidLogicalDisk, 30430).Takes("ReqCreateRaidLogicalDisk").Raw(),
      EXPORT(DeleteHotDisk, 30432).Takes("ReqRaidParam").Raw(),
      EXPORT(GetDiskRuntimeInfo, 40760)
          .Takes("ReqDiskRuntimeInfo")
          .Gives("disk_runtime_info")
          .Raw(),
      EXPORT(ExportDiskRuntimeUsageBitmap, 40762).Takes("ReqDiskRuntimeInfo").Raw(),
      EXPORT(GetNvrSysDebugInfo, 20420, 20422).Gives("system_debug"),
      EXPORT(SetNvrSysDebugInfo, 20424).Takes("ReqSetNvrSysDebugInfo"),
      EXPORT(TestExitNvrapp, 12),
      EXPORT(GetAIUserInfoList, 30202).Takes("ReqGetAIUserInfo").Gives("ai_user_list"),
      EXPORT(ModifyAIUserInfo, 30204).Takes("AIFaceUserInfo"),
      EXPORT(DelAiUserPicInfo, 30302).Takes("ReqDeleteAIUserPicInfo"),
      EXPORT(ExportAIUserInfo, 30308).Gives("ai_user_list").NeedsOut(),
      EXPORT(GetReverseLinkProxyConfig, 10470).Gives("reverse_proxy_config"),
      EXPORT(SetReverseLinkProxyProtocol, 10472).Takes("ReverseLinkProxyProtocol"),
      EXPORT(SetReverseLinkProxedInfo, 10474).Takes("ReverseLinkProxedInfo"),
      EXPORT(DelReverseLinkProxedInfo, 10476).Takes("ReqDelReverseLinkProxied"),
      EXPORT(ModifyIPCList, 10296).Takes("ReqSetServerUriList").Raw(),
      EXPORT(GetDirCommonFileList, 20412)
          .Takes("ReqCommonDevFileInfoList")
          .Gives("ack_dir_file_list")
          .Raw(),
      EXPORT(DeleteCommonFile, 20416).Takes("ReqDeleteCommonDevFile").Raw(),
  };
}

// What should travel in one call of a row's export.
struct Exchange {
  explicit Exchange(const Row& row) {
    if (!row.request_type.empty()) MakeRequest(row);
    reply.set_result_data(kResultData);
    if (!row.reply_path.empty()) MakeReply(row);
  }

  void MakeRequest(const Row& row) {
    const std::unique_ptr<Message> request = NewMessage(row.request_type);
    if (row.request_text.empty()) {
      FillMessage(*request);
      arguments.json = JsonOf(*request, row.raw_bytes);
    } else {
      EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(row.request_text, request.get()));
    }
    body = request->SerializeAsString();
  }

  void MakeReply(const Row& row) {
    Message* field = &reply;
    std::istringstream path(row.reply_path);
    for (std::string name; std::getline(path, name, '.');) {
      field = field->GetReflection()->MutableMessage(field,
                                                     field->GetDescriptor()->FindFieldByName(name));
    }
    FillMessage(*field);
    text = JsonOf(*field, row.raw_bytes);
  }

  Arguments arguments;
  std::string body;
  NvrMsg::AckMsg reply = Ack();
  std::string text;
};

class ExportTableTest : public ExportTest {
 protected:
  void ExpectRoundTrip(const Row& row, int flag, int msg_id) {
    Exchange exchange(row);
    Arguments& arguments = exchange.arguments;
    arguments.flag = flag;
    recorder_.Answer(msg_id, exchange.reply);
    const size_t before = Requests().size();

    EXPECT_EQ(row.call(login_id_, arguments), PELLIX_OK);

    const std::vector<Request> requests = Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().msg_id, msg_id);
    EXPECT_EQ(requests.back().body, exchange.body);
    if (arguments.has_value) {
      EXPECT_EQ(arguments.value, kResultData);
    }
    if (!row.reply_path.empty()) {
      EXPECT_EQ(arguments.out.substr(0, arguments.size + 1), exchange.text + '\0');
    }
  }
};

TEST_F(ExportTableTest, EachSendsItsRequestAndHandsOutItsReply) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    ExpectRoundTrip(row, 1, row.id);
    if (row.alternative_id != 0) ExpectRoundTrip(row, 0, row.alternative_id);
  }
}

TEST_F(ExportTableTest, EachPassesARefusalOnAndLogsItUnderItsOwnName) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    Exchange exchange(row);
    recorder_.Refuse(row.id, kRefusal);
    EXPECT_EQ(row.call(login_id_, exchange.arguments), kRefusal);

    const char* const failure = " error:last error:23";
    if (row.own_line.empty()) {
      EXPECT_THAT(TakeLog(row.name), ElementsAre(failure));
    } else {
      EXPECT_THAT(TakeLog(row.name), ElementsAre(StartsWith(row.own_line), failure));
    }
  }
}

TEST_F(ExportTableTest, EachRejectsALoginIdOfZero) {
  for (const Row& row : Rows()) {
    Exchange exchange(row);
    EXPECT_EQ(row.call(0, exchange.arguments), PELLIX_ERR_INVALID_ARG) << row.name;
  }
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(ExportTableTest, ANullBufferIsASizeQueryExceptWhereItIsRejected) {
  for (const Row& row : Rows()) {
    if (row.reply_path.empty()) continue;
    SCOPED_TRACE(row.name);
    Exchange exchange(row);
    exchange.arguments.null_out = true;
    recorder_.Answer(row.id, exchange.reply);
    const int result = row.call(login_id_, exchange.arguments);
    if (row.needs_out) {
      EXPECT_EQ(result, PELLIX_ERR_INVALID_ARG);
    } else {
      EXPECT_EQ(result, PELLIX_ERR_BUFFER_TOO_SMALL);
      EXPECT_EQ(exchange.arguments.size, exchange.text.size() + 1);
    }
  }
}

}  // namespace
}  // namespace pellix::test
