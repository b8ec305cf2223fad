// What the tests of the request exports share: expected JSON, canned messages and the log.
#pragma once

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/api_test.h"

namespace pellix::test {

// The JSON that the library must give and take for a message whose texts need no escaping. It is
// written apart from the library's converter.
std::string JsonOf(const google::protobuf::Message& message, bool raw_bytes = false);

// A message from protobuf's text format.
template <class Type>
Type FromText(const std::string& text) {
  Type message;
  if (!google::protobuf::TextFormat::ParseFromString(text, &message)) {
    throw std::runtime_error("no " + message.GetTypeName() + ": " + text);
  }
  return message;
}

// A successful reply with these further fields.
inline NvrMsg::AckMsg AckWith(const std::string& text) {
  return FromText<NvrMsg::AckMsg>("nresult: 0 " + text);
}

class ExportTest : public ApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Requests that have reached the recorder, not counting the login and heartbeats.
  std::vector<Request> Requests() const;

  // The body of the next request with that id, in text format.
  template <class Type>
  std::string TakeBody(int msg_id) {
    return recorder_.Take(msg_id).As<Type>().ShortDebugString();
  }

  // What the export has logged under its name since the last call, without "<name(line)>".
  std::vector<std::string> TakeLog(const std::string& name);

 private:
  size_t log_taken_ = 0;
};

}  // namespace pellix::test
