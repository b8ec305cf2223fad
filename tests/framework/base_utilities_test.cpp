#include <gtest/gtest.h>

#include <cerrno>

#include "NvrMsg.pb.h"
#include "framework/base/base64.h"
#include "framework/base/result_codes.h"
#include "framework/base/utilities.h"
#include "support/temp_folder.h"

namespace pellix {
namespace {

using namespace std::string_literals;

TEST(Base64Test, KnownTextsInBothDirections) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foobar", "Zm9vYmFy"}, {"\0\xFB\xFF\xFE\0"s, "APv//gA="},
      {"\xF8", "+A=="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64EncodeString(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes);
  }
}

TEST(Base64Test, DecodesTheLenientForms) {
  const std::pair<std::string, std::string> cases[] = {
      {"+ Zm9v", "foo"}, {"\rZm9v", ""},       {"Zm9v\r\nZm9v", "foo"},
      {"Zg==!!!", "f"},  {"Zg=AZm9v", "ffoo"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Base64Decode(text), bytes) << text;
}

TEST(Base64Test, OneBadCharacterFailsTheWholeText) {
  for (const std::string& text : {"Zm9"s, "Zm9vY"s, "Zm9v\n"s, "=m9v"s, "Z=9v"s, "Zm-v"s,
                                  "Zm\x80v"s, "Zm\0v"s, "+ "s, std::string(599, 'A') + "!"}) {
    EXPECT_FALSE(Base64Decode(text)) << text;
    EXPECT_EQ(Base64DecodeString(text), "") << text;
  }
}

TEST(UtilitiesTest, ErrnoValuesMapByName) {
  EXPECT_EQ(ErrnoToResultCode(EEXIST), 6067);
  // These three have other numbers on Linux than on Windows.
  EXPECT_EQ(ErrnoToResultCode(EDEADLK), 6063);
  EXPECT_EQ(ErrnoToResultCode(ENAMETOOLONG), 6064);
  EXPECT_EQ(ErrnoToResultCode(EILSEQ), 6065);
  EXPECT_EQ(ErrnoToResultCode(ESRCH), 0);
}

TEST(UtilitiesTest, FileSizeComesWithTheCauseOfAFailure) {
  const test::TempFolder folder;
  int error = -1;
  EXPECT_EQ(GetLocalFileSize(folder.Write("file", "12345"), &error), 5);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(GetLocalFileSize(folder.PathOf("missing"), &error), 0);
  EXPECT_EQ(error, ENOENT);
}

TEST(UtilitiesTest, ASlashCutsAPathBeforeABackslashDoes) {
  EXPECT_EQ(GetFileNameFromPath("a/b/c\\d"), "c\\d");
  EXPECT_EQ(GetFileNameFromPath("a\\b\\c"), "c");
  EXPECT_EQ(GetFileNameFromPath("a"), "a");
}

TEST(UtilitiesTest, SplitKeepsEmptyPiecesExceptTheLast) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(SplitString("--a----b--", "--"), (Pieces{"", "a", "", "b"}));
  EXPECT_EQ(SplitString("a,b", ","), (Pieces{"a", "b"}));
  EXPECT_EQ(SplitString("ab", ""), (Pieces{"a", "b"}));
  EXPECT_EQ(SplitString("", ","), Pieces{});
}

TEST(UtilitiesTest, NumbersAndAddressesAsText) {
  EXPECT_EQ(IpToString(0xC0A801FE), "192.168.1.254");
  EXPECT_EQ(StringToInt64(" -5000000000 bytes"), -5000000000);
  EXPECT_EQ(StringToInt64("x1"), 0);
  EXPECT_EQ(StringToInt64("99999999999999999999"), 0);
}

TEST(UtilitiesTest, FindsAPatternAnywhereWithinTheData) {
  constexpr char kPattern[] = {'x', 'x', 'y', 'z'};
  EXPECT_EQ(FindPattern4("xxyz", kPattern), 0u);
  EXPECT_EQ(FindPattern4("xxxyz", kPattern), 1u);
  EXPECT_EQ(FindPattern4("zzzzxyzxxyzxxyz", kPattern), 7u);
  EXPECT_FALSE(FindPattern4(std::string_view("axxyz", 4), kPattern));
  EXPECT_FALSE(FindPattern4(std::string_view("xxyz").substr(1), kPattern));
  EXPECT_FALSE(FindPattern4({}, kPattern));
}

TEST(UtilitiesTest, ParseRefusesBadMessagesInSilence) {
  NvrMsg::ReqCommonParam message;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SafeParseFromArray(message, "\x08"));      // Cut short.
  EXPECT_FALSE(SafeParseFromArray(message, "\x10\x01"));  // Lacks the required field.
  EXPECT_FALSE(SafeParseFromArray(message, {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(SafeParseFromArray(message, "\x08\x07"));
  EXPECT_EQ(message.data(), 7u);
}

}  // namespace
}  // namespace pellix
