// The header in front of each preview and playback frame, and how frames reach the application.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sdk/session/data_link_data.h"

namespace pellix {

// On the wire, little-endian: a start code (00 00 01 FE or 00 00 01 F0), these fields, and for some
// frame types an extension.
struct MediaFrameHeader {
  uint16_t type = 0;
  uint16_t subtype = 0;
  uint16_t word_a = 0;
  uint16_t word_b = 0;
  uint32_t payload_length = 0;
  // After a header of 21 bytes.
  uint8_t ext_byte = 0;
  uint32_t ext_value = 0;
  // After a header of 32 bytes.
  std::array<uint32_t, 4> ext_words{};
};

enum FrameParseResult { kFrameParsed = 0, kFrameTooShort = 1, kNoStartCode = 3 };

// `skipped` receives the offset of the start code, or the whole length when there is none.
FrameParseResult ParseMediaFrameHeader(std::string_view data, MediaFrameHeader* header,
                                       size_t* skipped);
// `frame` begins at its start code.
FrameParseResult ParseMediaFrameBaseHeader(std::string_view frame, MediaFrameHeader* header);
size_t GetMediaFrameHeaderSize(int type, int subtype);

// Hands one packet's body, in place, to the global frame callback if there is one, else to the
// link's data callback. On the link's worker.
void DeliverStreamData(CDataLinkData& link, int flag, std::string_view data);

}  // namespace pellix
