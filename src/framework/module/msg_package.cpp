#include "framework/module/msg_package.h"

#include <algorithm>

namespace pellix {
namespace {

constexpr std::string_view kMagic = "QORX";

template <class Integer>
void ReadField(const char*& bytes, Integer& field) {
  uint32_t value = 0;
  for (size_t i = 0; i < sizeof(Integer); ++i) value = value << 8 | static_cast<uint8_t>(*bytes++);
  field = static_cast<Integer>(value);
}

template <class Integer>
void WriteField(char*& bytes, Integer field) {
  for (size_t i = sizeof(Integer); i-- > 0;) *bytes++ = static_cast<char>(field >> (8 * i));
}

}  // namespace

PacketHeader PacketHeader::Read(const char* bytes) {
  PacketHeader header;
  bytes += kMagic.size();
  ReadField(bytes, header.total_length);
  ReadField(bytes, header.ext_length);
  ReadField(bytes, header.msg_id);
  ReadField(bytes, header.link_id);
  ReadField(bytes, header.seq);
  return header;
}

void PacketHeader::Write(char* bytes) const {
  bytes = std::copy(kMagic.begin(), kMagic.end(), bytes);
  WriteField(bytes, total_length);
  WriteField(bytes, ext_length);
  WriteField(bytes, msg_id);
  WriteField(bytes, link_id);
  WriteField(bytes, seq);
}

bool CMsgPackage::Parse(std::string_view data, size_t* skipped) {
  *this = {};
  // A header may yet begin in the last bytes, so the scan ends before them and they stay.
  for (*skipped = 0; data.size() >= PacketHeader::kSize; ++*skipped, data.remove_prefix(1)) {
    if (data.substr(0, kMagic.size()) != kMagic) continue;
    const PacketHeader header = PacketHeader::Read(data.data());
    if (header.total_length > PacketHeader::kMaxTotalLength) continue;
    if (header.total_length > data.size()) {
      awaited_length_ = header.total_length;
      return false;
    }
    if (PacketHeader::kSize + header.ext_length > header.total_length) continue;
    header_ = header;
    bytes_ = data.substr(0, header.total_length);
    return true;
  }
  return false;
}

}  // namespace pellix
