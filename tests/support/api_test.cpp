#include "support/api_test.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace pellix::test {
namespace {

constexpr int kNoLog = -1;
constexpr int kStatusUser1 = 0x1234;

class ClearAtEnd : public ::testing::Environment {
  void TearDown() override { Pellix_Clear(); }
};
[[maybe_unused]] const auto* const g_clear_at_end =
    ::testing::AddGlobalTestEnvironment(new ClearAtEnd);

// Not a member of the fixture: a worker may report after the test has ended.
struct StatusLog {
  std::mutex mutex;
  Statuses entries;
} g_status_log;

void PELLIX_CALL OnStatus(int code, int id, int user1, void* user2) {
  EXPECT_EQ(user1, kStatusUser1);
  EXPECT_EQ(user2, &g_status_log);
  const std::lock_guard lock(g_status_log.mutex);
  g_status_log.entries.push_back({code, id});
}

}  // namespace

void StartLibraryOnce() {
  static const int result = Pellix_Initate();
  if (result != PELLIX_OK) throw std::runtime_error("the library did not start");
  const char* level = std::getenv("PELLIX_TEST_LOG_LEVEL");
  Pellix_InitLog(nullptr, level ? std::atoi(level) : kNoLog, kNoLog);
  Pellix_SetReqTimeOut(kDeadline.count());
}

int LogInTo(const TestRecorder& recorder, const std::string& user) {
  int id = 0;
  const int result =
      Pellix_Login(recorder.LoginJson(user).c_str(), &id, nullptr, nullptr, nullptr, nullptr);
  if (result != PELLIX_OK) throw std::runtime_error("login gave " + std::to_string(result));
  return id;
}

std::ostream& operator<<(std::ostream& out, const TextResult& got) {
  return out << "result " << got.result << ", text " << got.text;
}

std::ostream& operator<<(std::ostream& out, const Status& status) {
  return out << "status " << status.code << " of id " << status.id;
}

TextResult GetText(const std::function<int(char*, unsigned*)>& get, unsigned buffer_size) {
  std::string buffer(buffer_size, '?');
  unsigned size = buffer_size;
  const int result = get(buffer.data(), &size);
  if (result != PELLIX_OK) return {result, ""};
  EXPECT_EQ(size, buffer.find('\0')) << "the length is not that of the text";
  return Ok(buffer.substr(0, size));
}

TextResult GetNtp(int id) {
  return GetText(
      [&](char* out, unsigned* size) { return Pellix_GetNvrNtpConfig(id, out, size, 1); });
}

void ApiTest::SetUp() {
  StartLibraryOnce();
  {
    const std::lock_guard lock(g_status_log.mutex);
    g_status_log.entries.clear();
  }
  Pellix_ExceptionCallBack(0, kStatusUser1, 0, OnStatus, &g_status_log);
  login_id_ = Login();
}

void ApiTest::TearDown() {
  for (const int id : logins_) Pellix_Logout(id);
  Pellix_SetVideoNoQrxHeadFrameCallBack(nullptr);
}

int ApiTest::Login(const std::string& user) {
  const int id = LogInTo(recorder_, user);
  const std::lock_guard lock(logins_mutex_);
  logins_.push_back(id);
  return id;
}

Statuses ApiTest::statuses() {
  const std::lock_guard lock(g_status_log.mutex);
  return g_status_log.entries;
}

bool ApiTest::WaitForStatus(int code, int id) {
  return WaitUntil([&] {
    const Statuses seen = statuses();
    return std::find(seen.begin(), seen.end(), Status{code, id}) != seen.end();
  });
}

}  // namespace pellix::test
