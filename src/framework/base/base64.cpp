#include "framework/base/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pellix {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPadding = '=';
constexpr std::string_view kSkippedPrefix = "+ ";

// A group is 24 bits: three bytes, or four characters.
constexpr size_t kGroupBytes = 3;
constexpr size_t kGroupCharacters = 4;
constexpr int kByteBits = 8;
constexpr int kCharacterBits = 6;

constexpr int8_t kInvalid = -1;
constexpr auto kValues = [] {
  std::array<int8_t, 1 << kByteBits> values{};
  for (int8_t& value : values) value = kInvalid;
  for (size_t i = 0; i < kAlphabet.size(); ++i) values[kAlphabet[i]] = static_cast<int8_t>(i);
  return values;
}();

// `bytes` holds one to three bytes; `text` is already padded.
void EncodeGroup(std::string_view bytes, char* text) {
  uint32_t bits = 0;
  for (size_t i = 0; i < kGroupBytes; ++i) {
    bits = bits << kByteBits | (i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0);
  }
  for (size_t i = 0; i <= bytes.size(); ++i) {
    text[i] = kAlphabet[(bits >> (kGroupCharacters - 1 - i) * kCharacterBits) % kAlphabet.size()];
  }
}

bool DecodeGroup(std::string_view group, std::string& bytes) {
  constexpr size_t kFirstPaddable = 2;
  if (group.size() < kGroupCharacters) return false;
  uint32_t bits = 0;
  size_t count = kGroupBytes;
  for (size_t i = 0; i < kGroupCharacters; ++i) {
    int value = kValues[static_cast<uint8_t>(group[i])];
    if (value == kInvalid) {
      if (group[i] != kPadding || i < kFirstPaddable) return false;
      count = std::min(count, i - 1);
      value = 0;
    }
    bits = bits << kCharacterBits | value;
  }
  for (size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(bits >> (kGroupBytes - 1 - i) * kByteBits);
  }
  return true;
}

}  // namespace

std::string Base64EncodeString(std::string_view bytes) {
  std::string text;
  Base64Append(text, bytes);
  return text;
}

void Base64Append(std::string& text, std::string_view bytes) {
  const size_t start = text.size();
  const size_t groups = (bytes.size() + kGroupBytes - 1) / kGroupBytes;
  text.append(groups * kGroupCharacters, kPadding);
  for (size_t i = 0; i < groups; ++i) {
    EncodeGroup(bytes.substr(i * kGroupBytes, kGroupBytes), &text[start + i * kGroupCharacters]);
  }
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() > kSkippedPrefix.size() &&
      text.substr(0, kSkippedPrefix.size()) == kSkippedPrefix) {
    text.remove_prefix(kSkippedPrefix.size());
  }
  std::string bytes;
  bytes.reserve(text.size() / kGroupCharacters * kGroupBytes);
  while (!text.empty() && text.front() != '\r' && text.front() != '\0') {
    const std::string_view group = text.substr(0, kGroupCharacters);
    if (!DecodeGroup(group, bytes)) return {};
    if (group.back() == kPadding) break;
    text.remove_prefix(kGroupCharacters);
  }
  return bytes;
}

std::string Base64DecodeString(std::string_view text) {
  return Base64Decode(text).value_or(std::string());
}

}  // namespace pellix
