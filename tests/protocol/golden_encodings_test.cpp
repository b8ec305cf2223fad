// Pins the wire format that the schemas share with devices. A renamed, renumbered or retyped field
// still compiles, so only known bytes can show the mistake.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "NvrConfig.pb.h"
#include "NvrMsg.pb.h"
#include "NvrMsgCivra.pb.h"

namespace {

namespace pb = google::protobuf;

struct Golden {
  const char* type;
  const char* text;
  const char* hex;
};

constexpr Golden kGoldens[] = {
    // NvrConfig.proto
    {"LoginInfo", "user_name: 'abc' password: '' login_type: 1", "0A 03 61 62 63 12 00 20 01"},
    {"DeviceBasicConfig", "dev_id: 'd' dev_type: 1 dev_cmd_tcp_port: 300 dev_cmd_udp_Port: 301",
     "0A 01 64 10 01 20 AC 02 28 AD 02"},
    {"NvrModelInfo", "dev_id: 'x' dev_model: 'm' machine_type: 0 mac_list: ['a', 'b']",
     "0A 01 78 12 01 6D 18 00 4A 01 61 4A 01 62"},
    {"ReverseLinkProxyConfig",
     "proxied_list { device_code: 'c' author { user_name: 'u' password: '' } }",
     "12 0A 0A 01 63 12 05 0A 01 75 12 00"},
    {"UserRightConfig", "right_list: ['0000', '']", "0A 04 30 30 30 30 0A 00"},
    {"UserGroupBaseConfig",
     "user_group_index: 1 user_group_name: 'g' user_group_right {} active: 1",
     "08 01 12 01 67 1A 00 20 01"},
    {"NvrDecoderCapability", "dec_pic_size: 1 vga_resolution: 2", "08 01 10 02"},
    {"NvrSoftwareCapability",
     "max_user_nums: 1 max_user_group_nums: 2 language_list: [0, 1] max_syslog_nums: 3 "
     "max_cruise_mode_nums: 4 max_cruise_preset_nums: 5",
     "08 01 10 02 18 00 18 01 20 03 28 04 30 05"},
    {"NvrCommonParam",
     "language: 0 video_standard: 0 transparent: 0 resolution: 0 logout_time: 0 rec_pack_time: 0 "
     "auto_recover: 0 mouse_sensitivity: 0 nvr_custom_name: 'n' motion_detect_opt: 1 "
     "sync_ipc_time: 1 decoder_mode: 1",
     "08 00 10 00 18 00 20 00 28 00 30 00 38 00 40 00 82 01 01 6E 88 01 01 90 01 01 98 01 01"},
    {"NvrFuncState", "sync_ipc_time: 1 motion_detect_opt: 0", "08 01 10 00"},
    {"NvrNtpParam", "enable: 1 time_zone: 8 port: 123 update_cycle: 60", "08 01 10 08 18 7B 28 3C"},
    {"NvrNtpParam", "enable: 1 time_zone: -5 port: 123 update_cycle: 60",
     "08 01 10 FB FF FF FF FF FF FF FF FF 01 18 7B 28 3C"},
    {"NvrNetworkList", "net_mode: NM_INDEPEND_IP def_route: 0", "10 02 18 00"},
    {"KzmUriInfo", "gb281 {}", "12 00"},

    // NvrMsgCivra.proto
    {"DeviceNodeInfo", "longitude: 1.5", "ED 01 00 00 C0 3F"},
    {"ReqGetDeviceNodeInfo", "get_type: 0 type_list: [1, 300]", "08 00 40 01 40 AC 02"},
    {"ReqGetDeviceNodeInfo", "get_type: 0 str_fid_list: ['', 'a']", "08 00 8A 01 00 8A 01 01 61"},
    {"AlarmLinkDecInfo", "preset_position: 300", "28 AC 02"},
    {"ReqDelAlarmLinkDecInfo", "del_type: 1 node_str_id: 'A'", "08 01 12 01 41"},
    {"GisInfo", "floor: -1", "28 FF FF FF FF FF FF FF FF FF 01"},
    {"GisAreaInfoMsg", "gisArea { gis { lon: 1 } gis { lon: 1 } gisType: 2 }",
     "0A 18 0A 09 09 00 00 00 00 00 00 F0 3F 0A 09 09 00 00 00 00 00 00 F0 3F 10 02"},
    {"VillageInfoMsg", "provinceCode: 4294967296", "18 80 80 80 80 10"},
    {"AckBuildingListMsg", "page: 1 page_size: 20 total_page: 1 count: 0 villageCode: ''",
     "08 01 10 14 18 01 20 00 2A 00"},
    {"HouseInfoMsg", "houseArea: 1.5", "41 00 00 00 00 00 00 F8 3F"},
    {"ReqHouseListMsg", "buildingCode: '' floor: 3 page: 1", "0A 00 10 03 18 01"},
    {"ReqCompanyListMsg", "villageCode: '' page: 1", "0A 00 18 01"},
    {"AckPersonListMsg", "page: 1 page_size: 20 total_page: 3 count: 41",
     "08 01 10 14 18 03 20 29"},
    {"AckKeyValueKeys", "keys_name: ['a', '', 'b']", "0A 01 61 0A 00 0A 01 62"},
    {"CivraMsg", "db_config { ip: '' port: 0 }", "0A 04 0A 00 10 00"},
    {"CivraMsg", "key_list {} value {}", "92 02 00 9A 02 00"},

    // NvrMsg.proto
    {"AckMsg", "nresult: 6005", "08 F5 2E"},
    {"AckMsg", "nresult: -1", "08 FF FF FF FF FF FF FF FF FF 01"},
    {"AckMsg", "nresult: 0 civra_msg {}", "08 00 E2 04 00"},
    {"ReqChannelParam", "chid: 4294967295", "08 FF FF FF FF 0F"},
    {"ReqCommonParam", "data: 0 data3: -1", "08 00 18 FF FF FF FF FF FF FF FF FF 01"},
    {"ReqExtentHeader",
     "seg_info { msg_id: 10 total_data_length: 100 cur_data_index: 0 segment_count: 1 "
     "cur_segment_index: 0 }",
     "12 0A 08 0A 10 64 18 00 20 01 28 00"},
    {"ReqExtentHeader", "transfile_ext_info { cur_file_offset: 358400 }", "1A 04 08 80 F0 15"},
    {"ReqClientLogin",
     "user_info { user_name: 'u' password: '' } strNvrIp: '' nNvrPort: 0 nClientVersion: 0",
     "0A 05 0A 01 75 12 00 12 00 18 00 20 00"},
    {"ReqSetNetworkList", "eth_index: 0", "08 00"},
    {"ReqSetNvrCommonInfo", "sync_ipc_time: 1 motion_detect_opt: 0", "88 01 00 90 01 01"},
    {"FileSearchCondtion",
     "chid: 1 start_time: 2 end_time: 3 file_type: 4 featureid: [FACE_SMALL, NUMBER_PLATE_NM]",
     "08 01 18 02 20 03 28 04 48 01 48 03"},
    {"AlarmLogSearchCondtion", "start_time: 1 end_time: 2 root_type_list: [3, 5]",
     "08 01 10 02 40 03 40 05"},
};

std::string FromHex(const std::string& hex) {
  std::istringstream in(hex);
  std::string bytes;
  for (unsigned byte = 0; in >> std::hex >> byte;) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

TEST(GoldenEncodingsTest, MessagesMatchKnownBytesInBothDirections) {
  for (const Golden& golden : kGoldens) {
    SCOPED_TRACE(std::string(golden.type) + " { " + golden.text + " }");
    const pb::Descriptor* type = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(
        std::string("NvrMsg.") + golden.type);
    ASSERT_NE(type, nullptr);
    const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(type);
    const std::string bytes = FromHex(golden.hex);

    const std::unique_ptr<pb::Message> expected(prototype->New());
    ASSERT_TRUE(pb::TextFormat::ParseFromString(golden.text, expected.get()));
    EXPECT_EQ(expected->SerializeAsString(), bytes);

    // Compared as text: bytes that land among the unknown fields would survive re-encoding.
    const std::unique_ptr<pb::Message> parsed(prototype->New());
    EXPECT_TRUE(parsed->ParseFromString(bytes));
    EXPECT_EQ(parsed->ShortDebugString(), expected->ShortDebugString());
  }
}

TEST(GoldenEncodingsTest, SchemasDeclareEveryMessageEnumAndField) {
  const struct {
    const pb::FileDescriptor* file;
    int messages;
    int enums;
    int fields;
  } schemas[] = {
      {NvrMsg::NvrConfigList::descriptor()->file(), 164, 11, 778},
      {NvrMsg::CivraMsg::descriptor()->file(), 145, 13, 696},
      {NvrMsg::AckMsg::descriptor()->file(), 127, 6, 654},
  };
  for (const auto& schema : schemas) {
    SCOPED_TRACE(schema.file->name());
    int fields = 0;
    for (int i = 0; i < schema.file->message_type_count(); ++i) {
      fields += schema.file->message_type(i)->field_count();
    }
    EXPECT_EQ(schema.file->message_type_count(), schema.messages);
    EXPECT_EQ(schema.file->enum_type_count(), schema.enums);
    EXPECT_EQ(fields, schema.fields);
  }
}

}  // namespace
