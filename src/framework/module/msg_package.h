// The packet header, and the view through which modules read a received packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellix {

// On the wire, big-endian: "QORX", total length (4 bytes), extension length (2), message id (2),
// link id (4), sequence number (4). The extension and the body follow.
struct PacketHeader {
  static constexpr size_t kSize = 20;
  static constexpr size_t kMaxTotalLength = 0x1000000;
  static constexpr size_t kMaxExtLength = 0xFFFF;

  // Both need kSize bytes.
  static PacketHeader Read(const char* bytes);
  void Write(char* bytes) const;

  uint32_t total_length = 0;
  uint16_t ext_length = 0;
  uint16_t msg_id = 0;
  uint32_t link_id = 0;
  uint32_t seq = 0;
};

// Owns nothing: it is valid only while the bytes that it parsed stay where they are.
class CMsgPackage {
 public:
  // Looks for the first whole packet. Found or not, `skipped` leading bytes are noise.
  bool Parse(std::string_view data, size_t* skipped);

  // After a Parse that stopped at an unfinished packet, the length that it will have; else 0.
  size_t GetAwaitedLen() const { return awaited_length_; }

  // Empty or 0 while no packet has been found.
  std::string_view GetBytes() const { return bytes_; }
  std::string_view GetExt() const { return Slice(PacketHeader::kSize, header_.ext_length); }
  std::string_view GetBody() const { return Slice(PacketHeader::kSize + header_.ext_length); }
  size_t GetTotalLen() const { return bytes_.size(); }
  int GetExtLen() const { return header_.ext_length; }
  int GetBodyLen() const { return static_cast<int>(GetBody().size()); }
  int GetMsgId() const { return header_.msg_id; }
  uint32_t GetLinkId() const { return header_.link_id; }
  uint32_t GetSeq() const { return header_.seq; }

 private:
  std::string_view Slice(size_t offset, size_t length = std::string_view::npos) const {
    return bytes_.empty() ? bytes_ : bytes_.substr(offset, length);
  }

  std::string_view bytes_;
  PacketHeader header_;
  size_t awaited_length_ = 0;
};

}  // namespace pellix
