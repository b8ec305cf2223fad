// Message to JSON text.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <rapidjson/writer.h>

#include <vector>

#include "framework/base/base64.h"
#include "json/json_convert.h"

namespace pellix {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Reflection;

constexpr size_t kInitialCapacity = 256;
// No element has this index, so one parameter can tell pb2json_field both whether the field is
// repeated and which element to write.
constexpr int kSingular = -1;

// Appends one scalar to a text. RapidJSON's writer allocates only for objects and arrays, whose
// punctuation is therefore written here.
class Scalar {
 public:
  using Ch = char;

  explicit Scalar(std::string& text) : text_(text) {}

  // Text must come as a std::string_view: a const char* would rather convert to bool and be
  // written as true.
  bool Write(bool value) { return writer_.Bool(value); }
  bool Write(int32_t value) { return writer_.Int(value); }
  bool Write(int64_t value) { return writer_.Int64(value); }
  bool Write(uint32_t value) { return writer_.Uint(value); }
  bool Write(uint64_t value) { return writer_.Uint64(value); }
  // Returns false for a NaN or an infinity, which have no JSON form; that false travels up to
  // pb2json, which then returns an empty text.
  bool Write(double value) { return writer_.Double(value); }
  bool Write(std::string_view value) {
    value = value.substr(0, value.find('\0'));
    // An empty view may hold a null pointer, which the writer asserts against even when the size
    // is 0.
    return writer_.String(value.empty() ? "" : value.data(),
                          static_cast<rapidjson::SizeType>(value.size()));
  }

  // The writer's output stream.
  void Put(char c) { text_.push_back(c); }
  // The writer calls this after a complete value. Put has already stored every character, so
  // nothing is pending.
  void Flush() {}

 private:
  std::string& text_;
  // To the writer, one value is a whole document, and a second one would trip its assertion. A
  // Scalar therefore serves for a single Write.
  rapidjson::Writer<Scalar> writer_{*this};
};

// Begins a member of the object that is open at the end of `text`.
void AppendKey(std::string& text, std::string_view key) {
  // A '{' at the end means that no member has been written yet; a finished value ends otherwise,
  // as even the string "{" closes with a quote. `text` must not be empty.
  if (text.back() != '{') text += ',';
  text += '"';
  text += key;
  text += '"';
  text += ':';
}

// Walks a message depth first, appending to one shared text. A false stops the walk and leaves the
// text cut off, for the caller to discard.
class MessageWriter {
 public:
  MessageWriter(std::string& text, Bytes bytes) : text_(text), bytes_(bytes) {}

  bool pb2json_object(const Message& message) {
    const Reflection& reflection = *message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // Lists a repeated field only if it has elements, so no empty array is ever written.
    reflection.ListFields(message, &fields);
    text_ += '{';
    for (const FieldDescriptor* field : fields) {
      AppendKey(text_, field->name());
      if (!(field->is_repeated() ? pb2json_array(message, reflection, field)
                                 : pb2json_field(message, reflection, field, kSingular))) {
        return false;
      }
    }
    text_ += '}';
    return true;
  }

 private:
  bool pb2json_array(const Message& message, const Reflection& reflection,
                     const FieldDescriptor* field) {
    text_ += '[';
    for (int i = 0, size = reflection.FieldSize(message, field); i < size; ++i) {
      if (i > 0) text_ += ',';
      if (!pb2json_field(message, reflection, field, i)) return false;
    }
    text_ += ']';
    return true;
  }

  bool pb2json_field(const Message& message, const Reflection& reflection,
                     const FieldDescriptor* field, int index) {
    // The type that the getters return picks the overload of Scalar::Write; both must return the
    // same one.
    const auto write = [&](auto get, auto get_element) {
      return Scalar(text_).Write(index == kSingular
                                     ? (reflection.*get)(message, field)
                                     : (reflection.*get_element)(message, field, index));
    };
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        return write(&Reflection::GetInt32, &Reflection::GetRepeatedInt32);
      case FieldDescriptor::CPPTYPE_INT64:
        return write(&Reflection::GetInt64, &Reflection::GetRepeatedInt64);
      case FieldDescriptor::CPPTYPE_UINT32:
        return write(&Reflection::GetUInt32, &Reflection::GetRepeatedUInt32);
      case FieldDescriptor::CPPTYPE_UINT64:
        return write(&Reflection::GetUInt64, &Reflection::GetRepeatedUInt64);
      case FieldDescriptor::CPPTYPE_DOUBLE:
        return write(&Reflection::GetDouble, &Reflection::GetRepeatedDouble);
      case FieldDescriptor::CPPTYPE_FLOAT:
        // Written through the double overload, so 0.1 in a float field comes out as
        // 0.10000000149011612.
        return write(&Reflection::GetFloat, &Reflection::GetRepeatedFloat);
      case FieldDescriptor::CPPTYPE_BOOL:
        return write(&Reflection::GetBool, &Reflection::GetRepeatedBool);
      case FieldDescriptor::CPPTYPE_ENUM:
        // Enums are written as numbers, which json2pb accepts as well as names.
        return write(&Reflection::GetEnumValue, &Reflection::GetRepeatedEnumValue);
      case FieldDescriptor::CPPTYPE_STRING:
        // The reference points into the message or to scratch_, and is used up before the next
        // call can overwrite that buffer.
        return WriteString(
            field, index == kSingular
                       ? reflection.GetStringReference(message, field, &scratch_)
                       : reflection.GetRepeatedStringReference(message, field, index, &scratch_));
      case FieldDescriptor::CPPTYPE_MESSAGE:
        // The depth is bounded: both parsers that fill messages limit it.
        return pb2json_object(index == kSingular
                                  ? reflection.GetMessage(message, field)
                                  : reflection.GetRepeatedMessage(message, field, index));
    }
    return false;
  }

  bool WriteString(const FieldDescriptor* field, std::string_view value) {
    if (bytes_ == Bytes::kRaw || field->type() != FieldDescriptor::TYPE_BYTES) {
      return Scalar(text_).Write(value);
    }
    text_ += '"';
    // Gets the whole value, embedded NULs included, since only Scalar::Write cuts at one.
    Base64Append(text_, value);
    text_ += '"';
    return true;
  }

  std::string& text_;
  const Bytes bytes_;
  std::string scratch_;
};

}  // namespace

std::string pb2json(const Message& message, Bytes bytes) {
  try {
    std::string text;
    text.reserve(kInitialCapacity);
    // Clearing keeps a half-written object from reaching the caller.
    if (!MessageWriter(text, bytes).pb2json_object(message)) text.clear();
    return text;
  } catch (...) {
    return {};
  }
}

JsonObjectWriter& JsonObjectWriter::Add(std::string_view key, int32_t value) {
  AppendKey(text_, key);
  // The result can be ignored, as writing an integer has no failing case.
  Scalar(text_).Write(value);
  return *this;
}

// Unlike the key, the value is escaped by the writer.
JsonObjectWriter& JsonObjectWriter::Add(std::string_view key, std::string_view value) {
  AppendKey(text_, key);
  Scalar(text_).Write(value);
  return *this;
}

// Without any Add the result is {}.
std::string JsonObjectWriter::Finish() { return std::move(text_ += '}'); }

}  // namespace pellix
