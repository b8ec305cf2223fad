#include "support/fill_message.h"

#include <cstdint>
#include <limits>
#include <string>

namespace pellix {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

constexpr int kRepeatedElements = 2;

// Integers lie at the far end of their range, where a wrong width or sign shows.
void Store(Message& message, const FieldDescriptor* field, int seed) {
  const auto* reflection = message.GetReflection();
#define STORE(Type, value)                                              \
  (field->is_repeated() ? reflection->Add##Type(&message, field, value) \
                        : reflection->Set##Type(&message, field, value))
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return STORE(Int32, std::numeric_limits<int32_t>::min() + seed);
    case FieldDescriptor::CPPTYPE_INT64:
      return STORE(Int64, std::numeric_limits<int64_t>::min() + seed);
    case FieldDescriptor::CPPTYPE_UINT32:
      return STORE(UInt32, std::numeric_limits<uint32_t>::max() - seed);
    case FieldDescriptor::CPPTYPE_UINT64:
      return STORE(UInt64, std::numeric_limits<uint64_t>::max() - seed);
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return STORE(Double, seed + 0.1);
    case FieldDescriptor::CPPTYPE_FLOAT:
      return STORE(Float, seed + 0.1f);
    case FieldDescriptor::CPPTYPE_BOOL:
      return STORE(Bool, seed % 2 != 0);
    case FieldDescriptor::CPPTYPE_ENUM:
      return STORE(Enum, field->enum_type()->value(seed % field->enum_type()->value_count()));
    case FieldDescriptor::CPPTYPE_STRING:
      return STORE(String, field->name() + std::to_string(seed));
    case FieldDescriptor::CPPTYPE_MESSAGE:
      return FillMessage(field->is_repeated() ? *reflection->AddMessage(&message, field)
                                              : *reflection->MutableMessage(&message, field));
  }
#undef STORE
}

}  // namespace

void FillMessage(Message& message) {
  const Descriptor* type = message.GetDescriptor();
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* field = type->field(i);
    const int elements = field->is_repeated() ? kRepeatedElements : 1;
    for (int element = 0; element < elements; ++element) {
      Store(message, field, field->number() + element);
    }
  }
}

}  // namespace pellix
