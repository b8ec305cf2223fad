// Small helpers for texts, bytes, files and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class Message;
}

namespace pellix {

using Message = google::protobuf::Message;

// 0, with the errno in `error`, for a file that can't be opened.
int64_t GetLocalFileSize(const std::string& path, int* error);

// What follows the last slash; without one, the last backslash; without either, the whole path.
std::string GetFileNameFromPath(const std::string& path);

// The dotted text of an address in host order.
std::string IpToString(uint32_t address);

// Adjacent and leading delimiters give empty pieces; a trailing one does not. An empty delimiter
// splits into characters.
std::vector<std::string> SplitString(std::string_view text, std::string_view delimiter);

std::string UInt64ToString(uint64_t value);

// 0 when the text does not begin with a number.
int64_t StringToInt64(const std::string& text);

// False for malformed bytes and for a missing required field. Never throws and never prints.
bool SafeParseFromArray(Message& message, std::string_view bytes);

// The offset of the first occurrence of a four-byte pattern.
std::optional<size_t> FindPattern4(std::string_view data, const char (&pattern)[4]);

// The caller has checked that the bytes are there.
template <class Integer>
Integer ReadLittleEndian(std::string_view bytes, size_t offset) {
  uint64_t value = 0;
  for (size_t i = sizeof(Integer); i-- > 0;) {
    value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  }
  return static_cast<Integer>(value);
}

}  // namespace pellix
