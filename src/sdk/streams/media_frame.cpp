#include "sdk/streams/media_frame.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "sdk/runtime/sdk_cpp.h"

namespace pellix {
namespace {

constexpr char kStartCode[4] = {0, 0, 1, '\xFE'};
constexpr char kOtherStartCode[4] = {0, 0, 1, '\xF0'};

constexpr size_t kBaseHeaderSize = 16;
constexpr size_t kValueHeaderSize = 21;
constexpr size_t kWordHeaderSize = 32;

// Applications built for 32-bit Windows read the record by these offsets.
static_assert(offsetof(StreamFrameInfo, subType) == 1 &&
              offsetof(StreamFrameInfo, headerWordA) == 2 &&
              offsetof(StreamFrameInfo, headerWordB) == 4 &&
              offsetof(StreamFrameInfo, extByte) == 7 && offsetof(StreamFrameInfo, extValue) == 8 &&
              offsetof(StreamFrameInfo, extWords) == 12 &&
              offsetof(StreamFrameInfo, payload) == 24);
static_assert(sizeof(void*) != 4 ||
              (offsetof(StreamFrameInfo, payloadLength) == 28 &&
               offsetof(StreamFrameInfo, userValue1) == 32 &&
               offsetof(StreamFrameInfo, userValue2) == 36 &&
               offsetof(StreamFrameInfo, userData) == 40 &&
               offsetof(StreamFrameInfo, linkID) == 44 && sizeof(StreamFrameInfo) == 64));

bool IsOneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Fills what the frame itself says. False when it is not a whole frame.
bool DescribeFrame(std::string_view data, StreamFrameInfo* frame) {
  MediaFrameHeader header;
  size_t skipped = 0;
  if (ParseMediaFrameHeader(data, &header, &skipped) != kFrameParsed) return false;
  const std::string_view payload =
      data.substr(skipped + GetMediaFrameHeaderSize(header.type, header.subtype));
  if (header.payload_length == 0 || header.payload_length > payload.size()) return false;

  frame->frameType = static_cast<uint8_t>(header.type);
  frame->subType = static_cast<uint8_t>(header.subtype);
  frame->headerWordA = header.word_a;
  frame->headerWordB = header.word_b;
  frame->extByte = header.ext_byte;
  frame->extValue = header.ext_value;
  std::copy_n(header.ext_words.begin(), std::size(frame->extWords), frame->extWords);
  frame->payload = reinterpret_cast<const uint8_t*>(payload.data());
  frame->payloadLength = header.payload_length;
  return true;
}

void ReportBadFrame(std::string_view data) {
  unsigned char first[4] = {};
  std::copy_n(data.begin(), std::min(data.size(), sizeof first), first);
  std::printf("parse qrx frame header failed %02x %02x %02x %02x\r\n", first[0], first[1], first[2],
              first[3]);
}

}  // namespace

size_t GetMediaFrameHeaderSize(int type, int subtype) {
  if (IsOneOf(type, {8, 14, 22, 28, 29, 30, 31})) return kValueHeaderSize;
  if (type == 26 && IsOneOf(subtype, {5, 7})) return kWordHeaderSize;
  if (type == 35 && IsOneOf(subtype, {19, 20, 32, 33})) return kWordHeaderSize;
  return kBaseHeaderSize;
}

FrameParseResult ParseMediaFrameBaseHeader(std::string_view frame, MediaFrameHeader* header) {
  if (frame.size() < kBaseHeaderSize) return kFrameTooShort;
  header->type = ReadLittleEndian<uint16_t>(frame, 4);
  header->subtype = ReadLittleEndian<uint16_t>(frame, 6);
  header->word_a = ReadLittleEndian<uint16_t>(frame, 8);
  header->word_b = ReadLittleEndian<uint16_t>(frame, 10);
  header->payload_length = ReadLittleEndian<uint32_t>(frame, 12);
  return kFrameParsed;
}

FrameParseResult ParseMediaFrameHeader(std::string_view data, MediaFrameHeader* header,
                                       size_t* skipped) {
  auto start = FindPattern4(data, kStartCode);
  if (!start) start = FindPattern4(data, kOtherStartCode);
  *skipped = start.value_or(data.size());
  if (!start) return kNoStartCode;

  const std::string_view frame = data.substr(*start);
  if (ParseMediaFrameBaseHeader(frame, header) != kFrameParsed) return kFrameTooShort;
  const size_t size = GetMediaFrameHeaderSize(header->type, header->subtype);
  if (frame.size() < size) return kFrameTooShort;
  if (size == kValueHeaderSize) {
    header->ext_byte = ReadLittleEndian<uint8_t>(frame, kBaseHeaderSize);
    header->ext_value = ReadLittleEndian<uint32_t>(frame, kBaseHeaderSize + 1);
  } else if (size == kWordHeaderSize) {
    for (size_t i = 0; i < header->ext_words.size(); ++i) {
      header->ext_words[i] = ReadLittleEndian<uint32_t>(frame, kBaseHeaderSize + 4 * i);
    }
  }
  return kFrameParsed;
}

void DeliverStreamData(CDataLinkData& link, int flag, std::string_view data) {
  const CallbackGate::Pass pass(link.gate());
  if (!pass) return;
  const auto link_id = static_cast<int>(link.GetId());
  const PellixFrameCallback frame_callback = g_pfnNoQrxHeadFrameCallBack;
  if (!frame_callback) {
    if (pass->data) {
      pass->data(link_id, flag, data.data(), static_cast<int>(data.size()), pass->user_data);
    }
    return;
  }

  StreamFrameInfo frame{};
  if (!DescribeFrame(data, &frame)) {
    ReportBadFrame(data);
    return;
  }
  frame.userValue1 = pass->user_value1;
  frame.userValue2 = pass->user_value2;
  frame.userData = pass->user_data;
  frame.linkID = link_id;
  frame_callback(&frame);
}

}  // namespace pellix
