#include "support/wire.h"

#include <algorithm>
#include <random>

#include "NvrMsg.pb.h"
#include "protocol/message_ids.h"

namespace pellix::test {
namespace {

constexpr std::string_view kMagic = "QORX";
constexpr std::string_view kFrameStartCode("\x00\x00\x01\xFE", 4);

std::string BigEndian(uint64_t value, size_t size) {
  const std::string bytes = LittleEndian(value, size);
  return {bytes.rbegin(), bytes.rend()};
}

std::string_view TakeBytes(std::string_view& bytes, size_t size) {
  const std::string_view taken = bytes.substr(0, size);
  bytes.remove_prefix(taken.size());
  return taken;
}

uint32_t TakeBigEndian(std::string_view& bytes, size_t size) {
  uint32_t value = 0;
  for (const unsigned char byte : TakeBytes(bytes, size)) value = value << 8 | byte;
  return value;
}

void Require(bool condition, const char* fault) {
  if (!condition) throw std::runtime_error(fault);
}

}  // namespace

std::string LittleEndian(uint64_t value, size_t size) {
  std::string bytes;
  for (; bytes.size() < size; value >>= 8) bytes += static_cast<char>(value);
  return bytes;
}

std::string Packet::Describe() const {
  std::string hex;
  for (const unsigned char c : body.substr(0, 48)) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return " (id " + std::to_string(msg_id) + ", link " + std::to_string(link_id) + ", seq " +
         std::to_string(seq) + ", " + std::to_string(body.size()) + " bytes of body, " +
         std::to_string(ext.size()) + " of extension, " + std::to_string(segments) +
         " segments, starting " + hex + ")";
}

std::string Encode(const Packet& packet) {
  return std::string(kMagic) + BigEndian(kHeaderSize + packet.ext.size() + packet.body.size(), 4) +
         BigEndian(packet.ext.size(), 2) + BigEndian(packet.msg_id, 2) +
         BigEndian(packet.link_id, 4) + BigEndian(packet.seq, 4) + packet.ext + packet.body;
}

std::string Encode(const MediaFrame& frame) {
  return std::string(kFrameStartCode) + LittleEndian(frame.type, 2) +
         LittleEndian(frame.subtype, 2) + LittleEndian(frame.word_a, 2) +
         LittleEndian(frame.word_b, 2) + LittleEndian(frame.payload.size(), 4) + frame.extension +
         frame.payload;
}

std::vector<Packet> Segment(const Packet& packet, size_t slice_size) {
  NvrMsg::ReqExtentHeader ext;
  Require(ext.ParseFromString(packet.ext), "only a ReqExtentHeader survives segmentation");
  auto& info = *ext.mutable_seg_info();
  info.set_msg_id(packet.msg_id);
  info.set_total_data_length(packet.body.size());
  info.set_segment_count((packet.body.size() + slice_size - 1) / slice_size);

  std::vector<Packet> segments;
  for (size_t offset = 0; offset < packet.body.size(); offset += slice_size) {
    info.set_cur_data_index(offset);
    info.set_cur_segment_index(segments.size());
    segments.push_back({MSG_PACKAGE_SEGMENT, packet.link_id, packet.seq,
                        packet.body.substr(offset, slice_size), ext.SerializeAsString()});
  }
  return segments;
}

void Decoder::Append(std::string_view bytes) {
  bytes_.erase(0, read_);
  read_ = 0;
  bytes_ += bytes;
}

std::optional<Packet> Decoder::Next() {
  while (auto packet = Cut()) {
    if (packet->msg_id != MSG_PACKAGE_SEGMENT) return packet;
    if (auto whole = Join(*packet)) return whole;
  }
  return std::nullopt;
}

std::optional<Packet> Decoder::Cut() {
  std::string_view rest = std::string_view(bytes_).substr(read_);
  const size_t available = rest.size();
  if (available < kHeaderSize) return std::nullopt;

  Require(TakeBytes(rest, kMagic.size()) == kMagic, "a packet does not begin with the magic");
  const size_t total = TakeBigEndian(rest, 4);
  const size_t ext_size = TakeBigEndian(rest, 2);
  Require(kHeaderSize + ext_size <= total && total <= kMaxPacketSize, "a packet has a bad length");
  if (available < total) return std::nullopt;

  Packet packet;
  packet.msg_id = TakeBigEndian(rest, 2);
  packet.link_id = TakeBigEndian(rest, 4);
  packet.seq = TakeBigEndian(rest, 4);
  packet.ext = TakeBytes(rest, ext_size);
  packet.body = TakeBytes(rest, total - kHeaderSize - ext_size);
  read_ += total;
  return packet;
}

std::optional<Packet> Decoder::Join(const Packet& segment) {
  NvrMsg::ReqExtentHeader ext;
  Require(ext.ParseFromString(segment.ext) && ext.has_seg_info(), "a segment has no seg_info");
  const NvrMsg::ReqPackageSegment info = ext.seg_info();
  Require(info.cur_segment_index() < info.segment_count() &&
              uint64_t{info.cur_data_index()} + segment.body.size() <= info.total_data_length(),
          "a segment lies outside its message");
  Require(kHeaderSize + segment.ext.size() + info.total_data_length() <= kMaxPacketSize,
          "a segmented message is too long to be put together");

  Unfinished& message = unfinished_[segment.seq];
  message.body.resize(info.total_data_length());
  message.body.replace(info.cur_data_index(), segment.body.size(), segment.body);
  message.indexes.insert(info.cur_segment_index());
  if (message.indexes.size() < info.segment_count()) return std::nullopt;

  ext.clear_seg_info();
  Packet whole{static_cast<int>(info.msg_id()), segment.link_id,         segment.seq,
               std::move(message.body),         ext.SerializeAsString(), info.segment_count()};
  unfinished_.erase(segment.seq);
  return whole;
}

std::string Pattern(size_t size, uint32_t seed) {
  std::minstd_rand random(seed + 1);
  std::string bytes(size, '\0');
  std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random() >> 8); });
  return bytes;
}

std::string Base64(std::string_view bytes) {
  constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  while (!bytes.empty()) {
    const size_t size = std::min<size_t>(bytes.size(), 3);
    const uint32_t group = TakeBigEndian(bytes, size) << 8 * (3 - size);
    for (size_t i = 0; i < 4; ++i) text += i <= size ? kDigits[group >> 6 * (3 - i) & 0x3F] : '=';
  }
  return text;
}

}  // namespace pellix::test
