#include "sdk/streams/media_frame.h"

#include <gtest/gtest.h>

#include <set>

#include "support/wire.h"

namespace pellix::test {
namespace {

using namespace std::string_literals;

size_t ExpectedHeaderSize(int type, int subtype) {
  const std::set<int> with_value = {8, 14, 22, 28, 29, 30, 31};
  const std::set<std::pair<int, int>> with_words = {{26, 5},  {26, 7},  {35, 19},
                                                    {35, 20}, {35, 32}, {35, 33}};
  return with_value.count(type) ? 21 : with_words.count({type, subtype}) ? 32 : 16;
}

TEST(MediaFrameTest, EachKindNeedsAndReadsExactlyItsOwnHeader) {
  const std::string extension = "\x81\2\3\4\x85\6\7\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x90";
  using Words = std::array<uint32_t, 4>;
  const Words words = {0x04030281, 0x08070685, 0x0C0B0A09, 0x900F0E0D};
  // The kinds above 255 would look like others if only their low byte counted.
  for (const uint16_t high : {0, 0x100}) {
    for (uint16_t type = high; type < high + 40; ++type) {
      for (uint16_t subtype = 0; subtype < 40; ++subtype) {
        SCOPED_TRACE(testing::Message() << type << "/" << subtype);
        const size_t size = ExpectedHeaderSize(type, subtype);
        ASSERT_EQ(GetMediaFrameHeaderSize(type, subtype), size);

        const std::string bytes =
            Encode(MediaFrame{"abc", type, subtype, 0xA1A2, 0xB1B2, extension});
        MediaFrameHeader header;
        size_t skipped = 0;
        ASSERT_EQ(ParseMediaFrameHeader(bytes.substr(0, size - 1), &header, &skipped), 1);
        ASSERT_EQ(ParseMediaFrameHeader(bytes.substr(0, size), &header, &skipped), 0);
        ASSERT_EQ(std::tuple(header.type, header.subtype, header.word_a, header.word_b),
                  std::tuple(type, subtype, 0xA1A2, 0xB1B2));
        ASSERT_EQ(header.payload_length, 3u);
        ASSERT_EQ(header.ext_byte, size == 21 ? 0x81 : 0);
        ASSERT_EQ(header.ext_value, size == 21 ? 0x85040302 : 0);
        ASSERT_EQ(header.ext_words, size == 32 ? words : Words{});
      }
    }
  }
}

TEST(MediaFrameTest, TheSecondStartCodeCountsOnlyWhereTheFirstIsNowhere) {
  const std::string first = Encode(MediaFrame{"abc"});
  const std::string second = "\0\0\1\xF0"s + first.substr(4);
  const struct {
    std::string bytes;
    int result;
    size_t skipped;
  } cases[] = {
      {"", 3, 0},
      {"xx\0\0\1"s, 3, 5},
      {"\0\0"s + first, 0, 2},
      {"x" + second, 0, 1},
      {second + first, 0, second.size()},
      {second + first.substr(0, 4), 1, second.size()},
  };
  for (const auto& c : cases) {
    MediaFrameHeader header;
    size_t skipped = 99;
    EXPECT_EQ(ParseMediaFrameHeader(c.bytes, &header, &skipped), c.result);
    EXPECT_EQ(skipped, c.skipped);
  }
}

}  // namespace
}  // namespace pellix::test
