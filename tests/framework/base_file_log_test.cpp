#include <gmock/gmock.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <thread>

#include "framework/base/file_log.h"
#include "framework/base/utilities.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "support/temp_folder.h"

namespace pellix {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

constexpr int kModule = kLibraryLogModule;
constexpr int kSecondsPerHour = 3600;

struct Sink : INetLog {
  bool IsEnabled() override { return enabled; }
  void Log(uint32_t, uint32_t, uint32_t, std::string_view text) override {
    if (fail) throw std::bad_alloc();
    LOG_ERROR("from the sink");
    lines.emplace_back(text);
  }

  bool enabled = true;
  bool fail = false;
  std::vector<std::string> lines;
};

class FileLogTest : public testing::Test {
 protected:
  FileLogTest() {
    GoToNextHour();  // No test then sees the hour change by itself.
    log().SetPathPrefix(folder_.PathOf("sdk-").c_str());
    log().SetOutputs(kModule, kLogError, kLogToFile);
  }
  ~FileLogTest() override { CFileLog::SetInstance(nullptr); }

  static CFileLog& log() { return CFileLog::Instance(); }
  static int Write(const std::string& text) {
    return log().WriteLog(kModule, kLogError, "%s", text.c_str());
  }
  static std::string Now(const char* pattern) {
    return CFileLog::FormatTime(platform::CalendarSeconds() * 1000, pattern);
  }
  static void GoToNextHour() {
    const std::tm now = platform::LocalTime(platform::CalendarSeconds()).value();
    platform::AdvanceClock((kSecondsPerHour - now.tm_min * 60 - now.tm_sec) * 1000);
  }
  std::string Path() const { return folder_.PathOf("sdk-" + Now("%04d%02d%02d-%02d") + ".log"); }
  std::string Contents() const { return test::ReadFile(Path()); }

  const test::TempFolder folder_;
};

TEST_F(FileLogTest, ALineHasTheModuleLevelTimeOperationAndSourceLine) {
  const std::string source_line = std::to_string(__LINE__ + 1);
  LOG_AS("CSdkCpp::SdkLogout", kLogError, " error:id=%d", 7);

  std::string line = Contents();
  const std::string start = "[8-1]" + Now("%04d-%02d-%02d %02d:");
  line.replace(start.size(), sizeof "mm:ss" - 1, "mm:ss");
  EXPECT_EQ(line, start + "mm:ss,000<CSdkCpp::SdkLogout(" + source_line + ")> error:id=7\r\n");
}

TEST_F(FileLogTest, FilteredLinesAreNotEvenFormatted) {
  int evaluated = 0;
  LOG_INFO("%d", ++evaluated);
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(log().WriteLog(CFileLog::kModules, kLogError, "x"), -1);
  EXPECT_EQ(log().WriteLog(kModule, CFileLog::kLevels, "x"), -1);
  EXPECT_EQ(log().WriteLog(kModule, -1, "x"), -1);
  log().SetPathPrefix("");
  EXPECT_EQ(Write("x"), -1);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(FileLogTest, ALongLineIsCutAndStillEnded) {
  EXPECT_EQ(Write(std::string(10000, 'x')), 0);
  EXPECT_EQ(Contents().size(), 4089u);
  EXPECT_THAT(Contents(), EndsWith("x\r\n"));
}

TEST_F(FileLogTest, ANewHourOrAVanishedFileStartsANewFile) {
  Write("first");
  const std::string first_path = Path();
  GoToNextHour();
  Write("second");
  EXPECT_THAT(test::ReadFile(first_path), EndsWith("first\r\n"));
  EXPECT_THAT(Contents(), EndsWith("second\r\n"));

  // Not deleted, since Wine keeps the name of a deleted file for as long as it is open.
  ASSERT_TRUE(platform::RenameFile(Path(), folder_.PathOf("moved")));
  Write("third");
  EXPECT_THAT(SplitString(Contents(), "\r\n"), testing::ElementsAre(EndsWith("third")));
}

TEST_F(FileLogTest, AFullFileOfWholeLinesReplacesTheOldOne) {
  const std::string old_path = Path() + ".old";
  std::ofstream(old_path) << "older";
  const auto write_half = [] {
    for (int i = 0; i < CFileLog::kMaxLinesPerFile / 2; ++i) Write("line");
  };
  std::thread other(write_half);
  write_half();
  other.join();
  Write("next");

  const std::vector<std::string> lines = SplitString(test::ReadFile(old_path), "\r\n");
  EXPECT_EQ(lines.size(), 50000u);
  EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.size() == sizeof "[8-1]2026-12-19 11:45:40,000line" - 1;
  }));
  EXPECT_THAT(SplitString(Contents(), "\r\n"), testing::ElementsAre(EndsWith("next")));
}

TEST_F(FileLogTest, AFileThatWillNotOpenKeepsTheCallersErrorAndIsTriedAgain) {
  std::filesystem::create_directory(Path());
  errno = ERANGE;
  platform::SetLastSocketError(ERANGE);
  log().WriteLog(kModule, kLogError, "lost");
  const std::pair errors(errno, platform::LastSocketError());
  EXPECT_EQ(errors, std::pair(ERANGE, ERANGE));

  std::filesystem::remove(Path());
  Write("kept");
  EXPECT_THAT(Contents(), EndsWith("kept\r\n"));
}

TEST_F(FileLogTest, TheConsoleGetsItsOwnLevels) {
  log().SetOutputs(kModule, kLogInfo, kLogToConsole);
  testing::internal::CaptureStdout();
  LOG_INFO("shown");
  LOG_ERROR("filed");
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_THAT(console, HasSubstr("::TestBody("));
  EXPECT_THAT(console, HasSubstr(")>:shown\r"));
  EXPECT_THAT(console, Not(HasSubstr("filed")));
  EXPECT_THAT(Contents(), Not(HasSubstr("shown")));
}

TEST_F(FileLogTest, ASinkMayBeAbsentDisabledThrowOrLogItself) {
  log().SetOutputs(kModule, kLogError, kLogToSink);
  EXPECT_EQ(Write("no sink"), -1);
  Sink sink;
  log().SetSink(&sink);
  sink.enabled = false;
  EXPECT_EQ(Write("disabled"), -1);
  sink.enabled = sink.fail = true;
  EXPECT_EQ(Write("failing"), -2);
  sink.fail = false;
  EXPECT_EQ(Write("sent"), 0);
  EXPECT_THAT(sink.lines, testing::ElementsAre(EndsWith("sent\r\n")));
}

TEST(FormatTimeTest, TakesThreeToSevenFields) {
  constexpr int64_t kMidJune2040Ms = 2'223'374'400'123;
  EXPECT_THAT(CFileLog::FormatTime(kMidJune2040Ms, "%d-%d-%d"), testing::StartsWith("2040-6-1"));
  EXPECT_THAT(CFileLog::FormatTime(kMidJune2040Ms, "%d%d%d%d%d:%d,%d"), EndsWith(":0,123"));
  EXPECT_EQ(CFileLog::FormatTime(kMidJune2040Ms, "%d%d"), "");
  EXPECT_EQ(CFileLog::FormatTime(kMidJune2040Ms, "%d%d%d%d%d%d%d%d"), "");
}

TEST(OperationNameTest, KeepsOnlyTheClassAndTheMethod) {
  const std::pair<std::string, std::string> cases[] = {
      {"Pellix_Login", "Pellix_Login"},
      {"CSdkCpp::SdkLogout", "CSdkCpp::SdkLogout"},
      {"int Pellix_Login(const char*, int*)", "Pellix_Login"},
      {"virtual pellix::CPacket::~CPacket()", "CPacket::~CPacket"},
      {"const char *pellix::CNvrDev::Ip() const", "CNvrDev::Ip"},
      {"std::map<int, void (*)(int)>& pellix::TPool<T, N>::All() [with T = a::B; int N = 2]",
       "TPool::All"},
      {"pellix::CSdkCpp::GetUpgradeLink(int)::<lambda(int)>", "CSdkCpp::GetUpgradeLink"},
      {"auto pellix::CSdkCpp::GetUpgradeLink(int)::(anonymous class)::operator()(int) const",
       "CSdkCpp::GetUpgradeLink"},
      {"void pellix::{anonymous}::Close(int)", "Close"},
      {"void pellix::(anonymous namespace)::CLink::Close(int)", "CLink::Close"},
      {std::string(200, 'A'), std::string(95, 'A')},
  };
  for (const auto& [signature, name] : cases) EXPECT_EQ(OperationName(signature).c_str(), name);
}

}  // namespace
}  // namespace pellix
