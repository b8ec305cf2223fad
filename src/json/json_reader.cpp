// JSON text to message.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstdlib>
#include <new>
#include <optional>

#include "framework/base/base64.h"
#include "json/json_convert.h"

namespace pellix {
namespace {

using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Reflection;

// Bounds the recursion of the parser and of the conversion. No schema comes near it.
constexpr int kMaxDepth = 128;

// RapidJSON does not check what its allocator returns.
struct ThrowingAllocator : rapidjson::CrtAllocator {
  // A failed allocation surfaces as std::bad_alloc, which passes through the parser and ends in
  // the catch of json2pb.
  void* Malloc(size_t size) { return Checked(CrtAllocator::Malloc(size), size); }
  void* Realloc(void* block, size_t old_size, size_t size) {
    return Checked(CrtAllocator::Realloc(block, old_size, size), size);
  }

 private:
  static void* Checked(void* block, size_t size) {
    // A null for zero bytes is no failure: CrtAllocator answers an empty request that way, and a
    // Realloc to zero frees the block.
    if (!block && size != 0) throw std::bad_alloc();
    return block;
  }
};

using Utf8 = rapidjson::UTF8<>;
using Pool = rapidjson::MemoryPoolAllocator<ThrowingAllocator>;
using Document = rapidjson::GenericDocument<Utf8, Pool, ThrowingAllocator>;
using Value = Document::ValueType;

// Passes the parser's events on to a document, up to a limited depth.
class DocumentBuilder : public rapidjson::BaseReaderHandler<Utf8, DocumentBuilder> {
 public:
  explicit DocumentBuilder(Document& document) : document_(document) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool value) { return document_.Bool(value); }
  // Keys arrive here too, since the base class forwards Key to String. The reader reuses its
  // buffer, so `copy` must be passed on for the document to take the text into its pool.
  bool String(const char* text, rapidjson::SizeType size, bool copy) {
    return document_.String(text, size, copy);
  }
  // Counts before comparing: the 128th nested container still opens, and the 129th returns false,
  // which stops the reader. Objects and arrays share the count.
  bool StartObject() { return ++depth_ <= kMaxDepth && document_.StartObject(); }
  bool StartArray() { return ++depth_ <= kMaxDepth && document_.StartArray(); }
  bool EndObject(rapidjson::SizeType members) {
    // Gives the level back, so that siblings don't add up: [[],[]] reaches depth 2, not 3.
    --depth_;
    return document_.EndObject(members);
  }
  bool EndArray(rapidjson::SizeType elements) {
    --depth_;
    return document_.EndArray(elements);
  }

  // RapidJSON's own conversion of fractions is inexact, and its exact mode reads outside its
  // tables on extreme exponents.
  bool RawNumber(const char* text, rapidjson::SizeType size, bool /*copy*/) {
    const std::string_view number(text, size);
    // The order keeps integers exact. 18446744073709551615 does not fit int64_t but fits uint64_t;
    // 1.0 and 1e3 fail both and become doubles, which integer fields refuse.
    if (const auto value = Read<int64_t>(number)) return document_.Int64(*value);
    if (const auto value = Read<uint64_t>(number)) return document_.Uint64(*value);
    const auto value = Read<double>(number);
    // The sign survives: -1e-400 becomes -0.0. For 1e400 there is no value and no underflow, so
    // the next line returns false and the parse fails.
    if (!value && IsUnderflow(number)) return document_.Double(number.front() == '-' ? -0.0 : 0.0);
    return value && document_.Double(*value);
  }

 private:
  template <class Number>
  static std::optional<Number> Read(std::string_view text) {
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used up. Read as int64_t, 12.5 stops at the point, and without the
    // second test it would pass as 12.
    if (error != std::errc() || stop != end) return {};
    return value;
  }

  // A number too small for a double reads as zero; one too large stays an error. The grammar has
  // already been checked, so the exponent or the integer part tells which of the two it is.
  static bool IsUnderflow(std::string_view number) {
    double ignored = 0;
    const char* const end = number.data() + number.size();
    // from_chars gives this one error for both directions, too large and too small; the rest of
    // the function tells them apart.
    if (std::from_chars(number.data(), end, ignored).ec != std::errc::result_out_of_range) {
      return false;
    }
    const size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos && exponent + 1 < number.size()) {
      // With an exponent its sign decides: 1e-400 is an underflow, 1e400 is not.
      return number[exponent + 1] == '-';
    }
    const std::string_view whole = number.substr(0, number.find('.'));
    // Without an exponent, a zero integer part means a tiny fraction: "-0.000" followed by
    // hundreds of zeros and a 1 leaves "-0" here. An integer part of 400 digits has another digit
    // and stays an error.
    return whole.find_first_not_of("-0") == std::string_view::npos;
  }

  Document& document_;
  int depth_ = 0;
};

// Populate returns the document, not the outcome, so the result travels through `parsed`. It takes
// over the root value only when the generator returns true. The number flag makes the reader call
// RawNumber instead of converting by itself.
bool Parse(const char* json, Document& document) {
  bool parsed = false;
  auto generate = [&](Document& target) {
    rapidjson::StringStream stream(json);
    DocumentBuilder builder(target);
    rapidjson::GenericReader<Utf8, Utf8, ThrowingAllocator> reader;
    parsed = !reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, builder).IsError();
    return parsed;
  };
  document.Populate(generate);
  return parsed;
}

// Keeps the low bits of a value that the field cannot hold.
template <class Integer>
std::optional<Integer> ToInteger(const Value& value) {
  // For example, 4294967301 is stored as 5 in an int32 field, and -1 as 4294967295 in a uint32
  // field.
  if (value.IsInt64()) return static_cast<Integer>(value.GetInt64());
  // Reached only by values above the int64_t maximum, as smaller ones count as Int64 as well.
  if (value.IsUint64()) return static_cast<Integer>(value.GetUint64());
  return {};
}

template <class Real>
std::optional<Real> ToReal(const Value& value) {
  // Integers pass too, so 3 is fine for a double field. The test must come first, because
  // GetDouble asserts that the value is a number.
  if (!value.IsNumber()) return {};
  return static_cast<Real>(value.GetDouble());
}

// Takes the number or the name of an enum value. One that the schema doesn't list gives an empty
// optional, never a null descriptor, which the reflection could not store. 3.0 is refused, being a
// double.
std::optional<const EnumValueDescriptor*> ToEnum(const Value& value, const FieldDescriptor* field) {
  const EnumValueDescriptor* found = nullptr;
  if (value.IsInt()) found = field->enum_type()->FindValueByNumber(value.GetInt());
  if (value.IsString()) found = field->enum_type()->FindValueByName(value.GetString());
  if (!found) return {};
  return found;
}

std::optional<std::string> ToString(const Value& value, const FieldDescriptor* field, Bytes bytes) {
  if (!value.IsString()) return {};
  // `string` and `bytes` fields share CPPTYPE_STRING, so the declared type has to decide whether
  // to decode.
  if (bytes == Bytes::kBase64 && field->type() == FieldDescriptor::TYPE_BYTES) {
    return Base64Decode(value.GetString());
  }
  return value.GetString();
}

enum class UnknownKeys { kSkip, kRefuse };

// Declared ahead because the functions recurse: an object calls json2pb_member, that calls
// json2pb_field, and a nested message leads back here.
bool json2pb_object(Message& message, const Value& object, Bytes bytes, UnknownKeys unknown_keys);

// Sets a singular field, or appends to a repeated one.
bool json2pb_field(Message& message, const FieldDescriptor* field, const Value& value,
                   Bytes bytes) {
  const Reflection* const reflection = message.GetReflection();
  // Each scalar case passes its converted value with the matching setter and adder. An empty
  // optional returns false before the field is touched.
  const auto store = [&](auto converted, auto set, auto add) {
    if (!converted) return false;
    (reflection->*(field->is_repeated() ? add : set))(&message, field, std::move(*converted));
    return true;
  };
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return store(ToInteger<int32_t>(value), &Reflection::SetInt32, &Reflection::AddInt32);
    case FieldDescriptor::CPPTYPE_INT64:
      return store(ToInteger<int64_t>(value), &Reflection::SetInt64, &Reflection::AddInt64);
    case FieldDescriptor::CPPTYPE_UINT32:
      return store(ToInteger<uint32_t>(value), &Reflection::SetUInt32, &Reflection::AddUInt32);
    case FieldDescriptor::CPPTYPE_UINT64:
      return store(ToInteger<uint64_t>(value), &Reflection::SetUInt64, &Reflection::AddUInt64);
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return store(ToReal<double>(value), &Reflection::SetDouble, &Reflection::AddDouble);
    case FieldDescriptor::CPPTYPE_FLOAT:
      return store(ToReal<float>(value), &Reflection::SetFloat, &Reflection::AddFloat);
    case FieldDescriptor::CPPTYPE_BOOL:
      // This conversion cannot fail: whatever is not the literal true, such as null or 1, is
      // stored as false.
      return store(std::optional(value.IsTrue()), &Reflection::SetBool, &Reflection::AddBool);
    case FieldDescriptor::CPPTYPE_ENUM:
      return store(ToEnum(value, field), &Reflection::SetEnum, &Reflection::AddEnum);
    case FieldDescriptor::CPPTYPE_STRING:
      return store(ToString(value, field, bytes), &Reflection::SetString, &Reflection::AddString);
    case FieldDescriptor::CPPTYPE_MESSAGE:
      // MutableMessage returns the submessage that is already there or creates it, so nested
      // objects merge, while AddMessage appends a new element. The parent owns both, and keeps
      // them even if the conversion then fails.
      return json2pb_object(field->is_repeated() ? *reflection->AddMessage(&message, field)
                                                 : *reflection->MutableMessage(&message, field),
                            value, bytes, UnknownKeys::kRefuse);
  }
  return false;
}

bool json2pb_member(Message& message, const FieldDescriptor* field, const Value& value,
                    Bytes bytes) {
  if (!field->is_repeated()) return json2pb_field(message, field, value, bytes);
  // A repeated field needs an array, even for a single element. Elements go behind those the
  // message already has, and an empty array changes nothing.
  if (!value.IsArray()) return false;
  for (const Value& element : value.GetArray()) {
    if (!json2pb_field(message, field, element, bytes)) return false;
  }
  return true;
}

bool json2pb_object(Message& message, const Value& object, Bytes bytes, UnknownKeys unknown_keys) {
  if (!object.IsObject()) return false;
  const google::protobuf::Descriptor* const type = message.GetDescriptor();
  // A key that occurs twice is applied twice: the later value replaces a singular scalar, but
  // extends a repeated field and merges into a submessage.
  for (const auto& member : object.GetObject()) {
    const FieldDescriptor* const field = type->FindFieldByName(member.name.GetString());
    if (!field && unknown_keys == UnknownKeys::kSkip) continue;
    if (!field || !json2pb_member(message, field, member.value, bytes)) return false;
  }
  return true;
}

bool json2pb_doc(Message& message, const char* json, Bytes bytes) {
  // Holds a typical request; left to itself, the pool would begin by allocating 64 KiB.
  constexpr size_t kFirstChunk = 2048;
  constexpr size_t kLaterChunks = 16384;
  // Must outlive the pool, which must outlive the document; the order of these declarations
  // ensures both.
  alignas(std::max_align_t) char first_chunk[kFirstChunk];
  Pool pool(first_chunk, sizeof first_chunk, kLaterChunks);
  Document document(&pool);
  // The conversion starts only once the whole text has parsed. Required fields are checked last,
  // so that those set before the call count too.
  return Parse(json, document) && json2pb_object(message, document, bytes, UnknownKeys::kSkip) &&
         message.IsInitialized();
}

}  // namespace

bool json2pb(Message& message, const char* json, Bytes bytes) {
  try {
    // The null test comes first because the string stream reads through the pointer at once.
    return json && json2pb_doc(message, json, bytes);
  } catch (...) {
    return false;
  }
}

}  // namespace pellix
