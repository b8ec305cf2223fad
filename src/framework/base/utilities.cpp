#include "framework/base/utilities.h"

#include <google/protobuf/message.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"

namespace pellix {

int64_t GetLocalFileSize(const std::string& path, int* error) {
  const platform::File file = platform::File::Open(path, platform::File::Mode::kRead);
  const std::optional<uint64_t> size = file ? file.Size() : std::nullopt;
  if (error) *error = size ? 0 : errno;
  return static_cast<int64_t>(size.value_or(0));
}

std::string GetFileNameFromPath(const std::string& path) {
  size_t separator = path.rfind('/');
  if (separator == std::string::npos) separator = path.rfind('\\');
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string IpToString(uint32_t address) {
  const auto byte = [address](int index) {
    return static_cast<uint8_t>(address >> index * CHAR_BIT);
  };
  char text[sizeof "255.255.255.255"];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", byte(3), byte(2), byte(1), byte(0));
  return text;
}

std::vector<std::string> SplitString(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const size_t end = delimiter.empty() ? 1 : text.find(delimiter);
    pieces.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + delimiter.size());
  }
  return pieces;
}

std::string UInt64ToString(uint64_t value) { return std::to_string(value); }

int64_t StringToInt64(const std::string& text) {
  constexpr int kDecimal = 10;
  errno = 0;
  const int64_t value = std::strtoll(text.c_str(), nullptr, kDecimal);
  return errno == 0 ? value : 0;
}

bool SafeParseFromArray(Message& message, std::string_view bytes) {
  if (bytes.size() > INT_MAX) return false;
  try {
    // ParseFromArray would print the missing fields to the application's standard error.
    return message.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())) &&
           message.IsInitialized();
  } catch (...) {
    return false;
  }
}

std::optional<size_t> FindPattern4(std::string_view data, const char (&pattern)[4]) {
  // Scans for the last byte: start codes begin with zeros, and so does a frame's padding.
  constexpr size_t kLast = sizeof pattern - 1;
  for (size_t end = data.find(pattern[kLast], kLast); end != std::string_view::npos;
       end = data.find(pattern[kLast], end + 1)) {
    if (std::memcmp(&data[end - kLast], pattern, sizeof pattern) == 0) return end - kLast;
  }
  return {};
}

}  // namespace pellix
