// Clocks, libraries loaded at run time, and crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "platform/shared_library.h"
#include "support/temp_folder.h"

namespace pellix::platform {
namespace {

namespace fs = std::filesystem;

TEST(ClockTest, BothClocksMoveBeyond32BitsOfMilliseconds) {
  constexpr int64_t kSeconds = 60 * 24 * 3600;
  const int64_t tick = TickMs();
  const int64_t calendar = CalendarSeconds();
  EXPECT_GT(tick, 0);
  AdvanceClock(kSeconds * 1000);
  EXPECT_GE(TickMs() - tick, kSeconds * 1000);
  EXPECT_NEAR(CalendarSeconds() - calendar, kSeconds, 3600);
}

class InTempFolderTest : public testing::Test {
 protected:
  InTempFolderTest() { fs::current_path(folder_.path()); }
  ~InTempFolderTest() override { fs::current_path(previous_); }

  // The contents of the minidumps that the program left.
  std::vector<std::string> RunCrashingProgram(const std::string& arguments) {
    const fs::path program = fs::absolute(CRASHING_PROGRAM).make_preferred();
    EXPECT_NE(std::system(('"' + program.string() + "\" " + arguments).c_str()), 0);
    std::vector<std::string> dumps;
    for (const fs::path& file : fs::directory_iterator(folder_.path())) {
      if (file.extension() == ".dmp") dumps.push_back(test::ReadFile(file));
    }
    return dumps;
  }

  const fs::path previous_ = fs::current_path();
  const test::TempFolder folder_;
};

using CrashHandlerTest = InTempFolderTest;
using SharedLibraryTest = InTempFolderTest;

TEST_F(CrashHandlerTest, ACrashLeavesOneMinidump) {
  const std::vector<std::string> dumps = RunCrashingProgram("");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].substr(0, 4), "MDMP");
}

TEST_F(CrashHandlerTest, NoMinidumpAfterRemoval) {
  EXPECT_EQ(RunCrashingProgram("remove").size(), 0u);
}

TEST_F(SharedLibraryTest, LoadsFromItsOwnFolder) {
  const SharedLibrary library = SharedLibrary::Load("neighbour");
  ASSERT_TRUE(library);
  auto* twice = library.Find<int(int)>("Twice");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(library.Find<void()>("Missing"), nullptr);
}

TEST_F(SharedLibraryTest, IgnoresTheWorkingDirectory) {
  fs::copy_file(NEIGHBOUR_LIBRARY, "libplanted.so");
  fs::copy_file(NEIGHBOUR_LIBRARY, "planted.dll");
  const SharedLibrary library = SharedLibrary::Load("planted");
  EXPECT_FALSE(library);
  EXPECT_EQ(library.Find<void()>("malloc"), nullptr);
}

}  // namespace
}  // namespace pellix::platform
