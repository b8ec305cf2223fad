// JSON text into any message type, and back. An input is the type's name, a newline and the text.
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "NvrMsg.pb.h"
#include "fuzz/target.h"
#include "json/json_convert.h"
#include "support/fill_message.h"

namespace pellix::fuzz {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FileDescriptor;

std::vector<const Descriptor*> ListTypes() {
  std::vector<const FileDescriptor*> files = {NvrMsg::AckMsg::descriptor()->file()};
  for (int i = 0; i < files[0]->dependency_count(); ++i) files.push_back(files[0]->dependency(i));
  std::vector<const Descriptor*> types;
  for (const FileDescriptor* file : files) {
    for (int i = 0; i < file->message_type_count(); ++i) types.push_back(file->message_type(i));
  }
  return types;
}

// A damaged name still picks a type, so that texts get to meet types they were not written for.
const Descriptor& TypeNamed(const std::string& name) {
  static const std::vector<const Descriptor*> types = ListTypes();
  const Descriptor* const named = types[0]->file()->pool()->FindMessageTypeByName(name);
  return named ? *named : *types[std::accumulate(name.begin(), name.end(), 0u) % types.size()];
}

std::unique_ptr<Message> New(const Descriptor& type) {
  return std::unique_ptr<Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(&type)->New());
}

// A number too large for a float becomes one, and JSON has no way to write it.
bool HoldsInfinity(const Message& message) {
  const std::string fields = message.DebugString();
  return fields.find("inf\n") != fields.npos;
}

void CheckRoundTrip(const Descriptor& type, const char* json, Bytes bytes) {
  const auto message = New(type);
  if (!json2pb(*message, json, bytes)) return;
  Check(message->IsInitialized(), "an accepted message has its required fields");

  const std::string text = pb2json(*message, bytes);
  if (text.empty()) return Check(HoldsInfinity(*message), "what was read can be written");

  const auto copy = New(type);
  Check(json2pb(*copy, text.c_str(), bytes), "what was written can be read");
  Check(copy->SerializeAsString() == message->SerializeAsString(), "the round trip loses nothing");
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = {
      "NvrMsg.LoginInfo\n"
      R"({ "user_name": "\u00e9\ud83d\ude00\n\u0000", "password": "YQ==", "login_type": -1,)"
      R"(  "unknown": [null, true, false, -0.5e-300, 18446744073709551616, {"a": [[]]}] })",
      "NvrMsg.ReqFileTransferControl\n"
      R"({"ctl_code": "TransCtlCodeStop"})",
  };
  for (const Descriptor* type : ListTypes()) {
    const auto message = New(*type);
    FillMessage(*message);
    seeds.push_back(type->full_name() + '\n' + pb2json(*message, Bytes::kBase64));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* const end = data + size;
  const uint8_t* const newline = std::find(data, end, '\n');
  const Descriptor& type = TypeNamed({data, newline});
  const std::string json(newline, end);
  for (const Bytes bytes : {Bytes::kBase64, Bytes::kRaw}) CheckRoundTrip(type, json.c_str(), bytes);
  return 0;
}

}  // namespace pellix::fuzz
