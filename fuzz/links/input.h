// Reads values from fuzzed bytes. Any bytes are valid, and past their end everything reads as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/utilities.h"

namespace pellix::fuzz {

class Input {
 public:
  explicit Input(std::string_view bytes) : bytes_(bytes) {}

  uint8_t Byte() { return Integer<uint8_t>(); }
  // Mostly one byte, but every value can be written, and those at the ends of a range are short.
  uint64_t Number() {
    enum Form : uint8_t { k16Bits = 0xF8, k32Bits, k64Bits, kNegative, kBelowPowerOfTwo };
    constexpr int kBits = 64;
    switch (const uint8_t first = Byte()) {
      case k16Bits:
        return Integer<uint16_t>();
      case k32Bits:
        return Integer<uint32_t>();
      case k64Bits:
        return Integer<uint64_t>();
      case kNegative:
        return ~uint64_t{Byte()};
      case kBelowPowerOfTwo: {
        const uint64_t power = uint64_t{1} << Byte() % kBits;
        return power - Byte();
      }
      default:
        return first;
    }
  }
  // A length byte, then the text.
  std::string Text() { return Take(Byte()); }
  std::string Rest() { return Take(bytes_.size()); }

 private:
  std::string Take(size_t size) {
    std::string taken(bytes_.substr(0, size));
    bytes_.remove_prefix(taken.size());
    return taken;
  }
  template <class Type>
  Type Integer() {
    std::string bytes = Take(sizeof(Type));
    bytes.resize(sizeof(Type));
    return ReadLittleEndian<Type>(bytes, 0);
  }

  std::string_view bytes_;
};

}  // namespace pellix::fuzz
