// Test data for any message type.
#pragma once

#include <google/protobuf/message.h>

namespace pellix {

// Sets every field, at every depth, to a value that depends on its number, so that fields which
// get mixed up show. Repeated fields get two elements. Strings and bytes are printable, and hence
// survive JSON with and without base64. The same type always gets the same values.
void FillMessage(google::protobuf::Message& message);

}  // namespace pellix
