#include "fuzz/links/packets.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>

#include <memory>

#include "NvrMsg.pb.h"
#include "fuzz/links/recorder.h"
#include "fuzz/target.h"
#include "protocol/message_ids.h"

namespace pellix::fuzz {
namespace {

using namespace NvrMsg;
using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::UnknownFieldSet;
using MessagePtr = std::shared_ptr<const Message>;

struct Kind {
  std::vector<int> msg_ids;
  MessagePtr body = nullptr;
  std::string bytes = {};  // The body, where that is no message.
  MessagePtr ext = nullptr;
};

template <class Type>
MessagePtr Parsed(const std::string& text) {
  const auto message = std::make_shared<Type>();
  Check(google::protobuf::TextFormat::ParseFromString(text, message.get()), text.c_str());
  return message;
}

MessagePtr Ack(const std::string& text) { return Parsed<AckMsg>("nresult: 0 " + text); }

std::vector<Kind> ListKinds() {
  const std::string user = "user_info { user_name: 'admin' password: 'secret' }";
  const std::string all = " right_list: '111111111111111111111111'";
  const std::string link =
      "target_dev_id: '' data_link_ip: '' data_link_port: " + std::to_string(Recorder::kPort);
  const std::string file = "file_name: 'file' file_size: 16 ";
  const std::string half_of_file = "01234567";
  test::MediaFrame frame{"payload"};
  frame.extension = test::LittleEndian(0, sizeof(uint32_t[4]));
  return {
      {{MSG_DEFAULT_ACK, ACK_MSG_RESULT, ACK_CLIENT_LOGOUT, ACK_START_ALARM_LISTEN,
        ACK_STOP_ALARM_LISTEN, ACK_IMPORT_NVR_CONFIG, ACK_PTZ_CONTROL, ACK_STOP_PREVIEW_STREAM,
        ACK_STOP_PLAYBACK, ACK_STOP_NET_TALK, ACK_SET_PLAYBACK_FILE_POS, ACK_SET_PLAYBACK_TIME_POS,
        ACK_PLAYBACK_CONTROL, ACK_MSG_GET_UPLOAD_PROCESS, ACK_FILE_TRANSFER_RECEIVER_CONTROL,
        ACK_COMMON_FILE_DOWNLOAD_START, NOTIFY_EXPORT_DATABASE, NOTIFY_IMPORT_DATABASE},
       Ack("")},
      {{REQ_HEART_BEAT, ACK_HEART_BEAT, ACK_STOP_DATA_LINK, NOTIFY_PLAYBACK_END,
        REQ_MSG_GET_UPLOAD_PROCESS, ACK_FILE_TRANSFER_DATA, NOTIFY_COMMON_FILE_DOWNLOAD_END}},
      {{MSG_PACKAGE_SEGMENT},
       nullptr,
       half_of_file,
       Parsed<ReqExtentHeader>("seg_info { msg_id: 1 total_data_length: 16 cur_data_index: 0"
                               " segment_count: 2 cur_segment_index: 0 }")},

      {{ACK_CLIENT_LOGIN}, Ack("login_info { right {" + all + all + all + all + "} }")},
      {{ACK_TCP_DATA_LINK}, Parsed<AckTcpDataLink>(link)},
      {{ACK_UDP_DATA_LINK}, Parsed<AckUdpDataLink>(link)},
      {{ACK_UDP_CMD_LINK}, Parsed<AckUdpCmdLink>("cmd_link_port: 1 cmd_link_ip: ''")},
      {{NOTIFY_DATA_REVERSE_LINK_OK}, Parsed<NotifyDataReverseLinkOK>("target_dev_id: ''" + user)},

      {{NOTIFY_ALARM_EVENT}, Parsed<NvrAlarmInfo>("cmd: 1 type: 1 chid: 1")},
      {{ACK_EXPORT_NVR_CONFIG, ACK_EXPORT_ALARM_CONFIG, ACK_EXPORT_VIDEO_DETECT_CONFIG},
       std::make_shared<NvrConfigList>()},
      {{ACK_MSG_DO_UPGRADE, ACK_MSG_GET_UPGRADE_PROCESS, ACK_MSG_DO_BACKUP_RECOVER,
        ACK_MSG_DO_BACKUP_DELETE},
       nullptr,
       test::LittleEndian(0, sizeof(int32_t[2]))},
      {{ACK_MSG_GET_BACKUP_LIST, ACK_DOWNLOAD_SMALL_FILE, ACK_COMMON_SMALL_FILE_DOWNLOAD,
        DATA_COMMON_FILE_DOWNLOAD, DATA_PREVIEW_STREAM_NO_QORX_HEAD, DATA_NET_TALK_DOWN},
       nullptr,
       "some bytes"},

      {{ACK_START_PREVIEW_STREAM, ACK_START_PREVIEW_STREAM_NO_QORX_HEAD, ACK_START_PLAYBACK_BY_FILE,
        ACK_START_PLAYBACK_BY_TIME, ACK_START_NET_TALK},
       Ack("server_link_id: 1")},
      {{DATA_PREVIEW_STREAM, DATA_PLAYBACK_STREAM}, nullptr, test::Encode(frame)},

      {{REQ_FILE_UPLOAD_START}, Parsed<ReqFileUploadStart>(file + "sender_file_name: ''" + user)},
      {{ACK_FILE_UPLOAD_START}, Ack("file_upload_start { file_name: 'file' file_size: 9999 }")},
      {{REQ_FILE_DOWNLOAD_START}, Parsed<ReqFileDownloadStart>(file + "save_file_name: ''" + user)},
      {{ACK_FILE_DOWNLOAD_START}, Ack("file_download_start {" + file + "save_file_name: '' }")},
      {{DATA_FILE_TRANSFER},
       nullptr,
       half_of_file + half_of_file,
       Parsed<ReqExtentHeader>("transfile_ext_info { cur_file_offset: 0 }")},
      {{REQ_FILE_TRANSFER_SENDER_CONTROL, REQ_FILE_TRANSFER_RECEIVER_CONTROL},
       Parsed<ReqFileTransferControl>("ctl_code: TransCtlCodeStop")},
      {{ACK_FILE_TRANSFER_SENDER_CONTROL}, Ack("result_data: 4")},
  };
}

// One entry for each message id.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = [] {
    std::vector<Kind> single;
    for (const Kind& kind : ListKinds()) {
      for (const int id : kind.msg_ids) single.push_back({{id}, kind.body, kind.bytes, kind.ext});
    }
    return single;
  }();
  return kinds;
}

std::string Edits(const Message& base, Input& input, int depth);

void AddField(const Message& base, const FieldDescriptor& field, Input& input, int depth,
              UnknownFieldSet& fields) {
  switch (const int number = field.number(); field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_MESSAGE: {
      const auto& reflection = *base.GetReflection();
      const Message& inner =
          field.is_repeated() ? *reflection.GetMessageFactory()->GetPrototype(field.message_type())
                              : reflection.GetMessage(base, &field);
      return fields.AddLengthDelimited(number, Edits(inner, input, depth + 1));
    }
    case FieldDescriptor::CPPTYPE_STRING:
      return fields.AddLengthDelimited(number, input.Text());
    case FieldDescriptor::CPPTYPE_FLOAT:
      return fields.AddFixed32(number, static_cast<uint32_t>(input.Number()));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return fields.AddFixed64(number, input.Number());
    case FieldDescriptor::CPPTYPE_ENUM:
      return fields.AddVarint(number, field.default_value_enum()->number() + input.Number());
    default:
      return fields.AddVarint(number, input.Number());
  }
}

// Encoded fields to put behind those of `base`, which they override: the required ones that it
// lacks, then any that the input names by position, from 1, and gives a value. A 0 ends them.
std::string Edits(const Message& base, Input& input, int depth) {
  constexpr int kMaxDepth = 16;
  const Descriptor& type = *base.GetDescriptor();
  UnknownFieldSet fields;
  Input zeros({});
  for (int i = 0; i < type.field_count(); ++i) {
    const FieldDescriptor& field = *type.field(i);
    if (field.is_required() && !base.GetReflection()->HasField(base, &field)) {
      AddField(base, field, zeros, depth, fields);
    }
  }
  while (depth < kMaxDepth && type.field_count() > 0) {
    const uint8_t position = input.Byte();
    if (position == 0) break;
    AddField(base, *type.field((position - 1) % type.field_count()), input, depth, fields);
  }
  std::string encoded;
  fields.SerializeToString(&encoded);
  return encoded;
}

std::string Edited(const Message& base, Input& input) {
  return base.SerializePartialAsString() + Edits(base, input, 0);
}

// The input flips their bits, and goes on where they end.
std::string Edited(std::string bytes, Input& input) {
  const std::string flips = input.Rest();
  bytes.resize(std::max(bytes.size(), flips.size()));
  for (size_t i = 0; i < flips.size(); ++i) bytes[i] ^= flips[i];
  return bytes;
}

}  // namespace

test::Packet MakePacket(uint8_t kind, Input& input) {
  const Kind& sound = Kinds()[kind % Kinds().size()];
  test::Packet packet{sound.msg_ids.front()};
  if (sound.ext) packet.ext = Edited(*sound.ext, input);
  packet.body = sound.body ? Edited(*sound.body, input) : Edited(sound.bytes, input);
  return packet;
}

uint8_t KindOf(int msg_id) {
  for (uint8_t kind = 0; kind < Kinds().size(); ++kind) {
    if (Kinds()[kind].msg_ids.front() == msg_id) return kind;
  }
  return KindOf(MSG_DEFAULT_ACK);
}

}  // namespace pellix::fuzz
