// JSON text to and from any message, by reflection. The keys are the schema's field names, and a
// string ends at its first NUL in both directions. Any thread may call these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/utilities.h"

namespace pellix {

// How `bytes` fields travel.
enum class Bytes { kRaw, kBase64 };

// Merges the object in `json` into `message`, which must then have all its required fields. An
// unknown key is skipped at the top level and is an error below it. After a failure, a null text
// included, the message is partly filled. Never throws.
bool json2pb(Message& message, const char* json, Bytes bytes);

// The fields that are set, by ascending number, without white space. Empty on failure, such as a
// NaN or an infinity. Never throws.
std::string pb2json(const Message& message, Bytes bytes);

// Writes one flat object, for results that are not a message.
class JsonObjectWriter {
 public:
  // Keys are written as they are, without escaping.
  JsonObjectWriter& Add(std::string_view key, int32_t value);
  JsonObjectWriter& Add(std::string_view key, std::string_view value);

  // Hands the text over; the writer is spent.
  std::string Finish();

 private:
  std::string text_ = "{";
};

}  // namespace pellix
