/*
 * Checks by name alone which paths ConfinedPath accepts, returning them with "./" in front, and
 * which it refuses with nullopt on every system.
 */
#include "framework/services/confined_path.h"

#include <gtest/gtest.h>

#include <string>

namespace pellix {
namespace {

using namespace std::string_literals;

TEST(ConfinedPathTest, OrdinaryNamesLieInTheWorkingDirectory) {
  for (const std::string name : {"a", "a/b.bin", "a\\b", "./a", "a//b", "..a", "a..", "a..b/c",
                                 ".hidden", "12:00.log", "console", "com", "com10", "a.nul"}) {
    EXPECT_EQ(ConfinedPath(name), "./" + name);
  }
}

TEST(ConfinedPathTest, NamesThatLeadElsewhereAreRefused) {
  // Windows drops trailing spaces and dots, ignores what follows a device name's dot, and takes
  // superscript digits after COM and LPT, here as single bytes and in UTF-8.
  for (const std::string name :
       {"",          "/a",        "\\a",   "\\\\host\\a", "C:/a",
        "c:a",       "..",        "../a",  "..\\a",       "a/../b",
        "a\\..",     "a/.. /b",   ".../a", "NUL",         "con",
        "a/Aux.txt", "prn .a",    "COM1",  "lpt9.a.b",    "com1:",
        "CONOUT$",   "a\\conin$", "nul/a", "COM\xB9",     "lpt\xC2\xB2.txt",
        "Com\xB3 "}) {
    EXPECT_EQ(ConfinedPath(name), std::nullopt) << name;
  }
  EXPECT_EQ(ConfinedPath("a\0b"s), std::nullopt);
}

}  // namespace
}  // namespace pellix
