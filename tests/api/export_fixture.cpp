#include "api/export_fixture.h"

#include <filesystem>
#include <set>
#include <sstream>

namespace pellix::test {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

constexpr int kNoLog = -1;
constexpr int kInfoLevel = 3;

std::string JsonValue(const Message& message, const FieldDescriptor* field, int index,
                      bool raw_bytes) {
  const auto* reflection = message.GetReflection();
#define VALUE(Type)                                                            \
  (field->is_repeated() ? reflection->GetRepeated##Type(message, field, index) \
                        : reflection->Get##Type(message, field))
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_MESSAGE:
      return JsonOf(VALUE(Message), raw_bytes);
    case FieldDescriptor::CPPTYPE_ENUM:
      return std::to_string(VALUE(EnumValue));
    case FieldDescriptor::CPPTYPE_STRING: {
      const bool encoded = field->type() == FieldDescriptor::TYPE_BYTES && !raw_bytes;
      return '"' + (encoded ? Base64(VALUE(String)) : VALUE(String)) + '"';
    }
    default: {
      std::string number;
      google::protobuf::TextFormat::PrintFieldValueToString(
          message, field, field->is_repeated() ? index : -1, &number);
      return number;
    }
  }
#undef VALUE
}

}  // namespace

std::string JsonOf(const Message& message, bool raw_bytes) {
  std::vector<const FieldDescriptor*> fields;
  message.GetReflection()->ListFields(message, &fields);
  std::string json = "{";
  for (const FieldDescriptor* field : fields) {
    json += (field == fields.front() ? "\"" : ",\"") + field->name() + "\":";
    if (!field->is_repeated()) {
      json += JsonValue(message, field, 0, raw_bytes);
      continue;
    }
    for (int i = 0; i < message.GetReflection()->FieldSize(message, field); ++i) {
      json += (i == 0 ? "[" : ",") + JsonValue(message, field, i, raw_bytes);
    }
    json += ']';
  }
  return json + '}';
}

void ExportTest::SetUp() {
  ApiTest::SetUp();
  Pellix_InitLog(folder_.PathOf("log-").c_str(), kNoLog, kInfoLevel);
}

void ExportTest::TearDown() {
  Pellix_InitLog(nullptr, kNoLog, kNoLog);
  ApiTest::TearDown();
}

std::vector<Request> ExportTest::Requests() const {
  std::vector<Request> requests;
  for (const Request& request : recorder_.Received()) {
    if (request.msg_id != REQ_CLIENT_LOGIN && request.msg_id != REQ_HEART_BEAT) {
      requests.push_back(request);
    }
  }
  return requests;
}

std::vector<std::string> ExportTest::TakeLog(const std::string& name) {
  // A new file begins with each hour; their names sort by time.
  const std::set<std::filesystem::path> files(std::filesystem::directory_iterator(folder_.path()),
                                              {});
  std::string log;
  for (const auto& file : files) {
    if (file.filename().string().rfind("log-", 0) == 0) log += ReadFile(file);
  }
  std::istringstream fresh(log.substr(log_taken_));
  log_taken_ = log.size();

  std::vector<std::string> lines;
  for (std::string line; std::getline(fresh, line);) {
    const size_t tag = line.find('<' + name + '(');
    if (tag == std::string::npos) continue;
    const size_t text = line.find('>', tag) + 1;
    lines.push_back(line.substr(text, line.find('\r', text) - text));
  }
  return lines;
}

}  // namespace pellix::test
