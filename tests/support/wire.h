// The wire format, written apart from the library's so that the two cannot share a mistake.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::test {

constexpr size_t kHeaderSize = 20;
constexpr size_t kMaxPacketSize = 16 * 1024 * 1024;

struct Packet {
  int msg_id = 0;
  uint32_t link_id = 0;
  uint32_t seq = 0;
  std::string body = {};
  std::string ext = {};
  size_t segments = 0;  // How many segments a received packet came in; 0 when it came whole.

  // Throws when the body is not a complete message of that type.
  template <typename Message>
  Message As() const {
    Message message;
    if (!message.ParsePartialFromString(body) || !message.IsInitialized()) {
      throw std::runtime_error("the body is no " + message.GetTypeName() + Describe());
    }
    return message;
  }

  // The header's values and the lengths, for a failure message.
  std::string Describe() const;
};

std::string Encode(const Packet& packet);

// The packet as segments that each carry at most `slice_size` bytes of its body.
std::vector<Packet> Segment(const Packet& packet, size_t slice_size);

// Cuts a byte stream into packets and joins segments. The library has no excuse for sending
// anything else, so noise throws instead of being skipped.
class Decoder {
 public:
  void Append(std::string_view bytes);
  std::optional<Packet> Next();

 private:
  struct Unfinished {
    std::string body;
    std::set<uint32_t> indexes;
  };

  std::optional<Packet> Cut();
  std::optional<Packet> Join(const Packet& segment);

  std::string bytes_;
  size_t read_ = 0;
  std::map<uint32_t, Unfinished> unfinished_;  // By sequence number.
};

// The low `size` bytes of the value.
std::string LittleEndian(uint64_t value, size_t size = 4);

// A media frame: its 16-byte header, the header's extension, the payload.
struct MediaFrame {
  std::string payload;
  uint16_t type = 1;
  uint16_t subtype = 0;
  uint16_t word_a = 0;
  uint16_t word_b = 0;
  std::string extension = {};
};

std::string Encode(const MediaFrame& frame);

// Bytes that differ with their position and the seed, so that a shift or a splice shows.
std::string Pattern(size_t size, uint32_t seed = 0);

std::string Base64(std::string_view bytes);

}  // namespace pellix::test
