// The fixture for tests that drive the shared library through its public header.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "pellix/pellix.h"
#include "support/temp_folder.h"
#include "support/test_recorder.h"
#include "support/wait.h"

namespace pellix::test {

// A result that only the recorder gives.
constexpr int kRefusal = 23;

// Starts the library on the first call; it is cleared after the last test. The environment variable
// PELLIX_TEST_LOG_LEVEL sends its log to the console.
void StartLibraryOnce();

// Throws when the login fails.
int LogInTo(const TestRecorder& recorder, const std::string& user = kUser);

// Requests give up quickly within this scope. Only for calls that the recorder does not answer: on
// a loaded machine an answer may take longer.
class ShortTimeout {
 public:
  explicit ShortTimeout(unsigned ms = 100) { Pellix_SetReqTimeOut(ms); }
  ~ShortTimeout() { Pellix_SetReqTimeOut(kDeadline.count()); }
  ShortTimeout(const ShortTimeout&) = delete;
  ShortTimeout& operator=(const ShortTimeout&) = delete;
};

// The result of an export that returns text, and the text.
struct TextResult {
  int result;
  std::string text;

  bool operator==(const TextResult& other) const {
    return result == other.result && text == other.text;
  }
};
std::ostream& operator<<(std::ostream& out, const TextResult& got);

inline TextResult Ok(std::string text) { return {PELLIX_OK, std::move(text)}; }

// Calls the export once with a buffer of that size, and checks the length that it reports.
//   GetText([&](char* out, unsigned* size) { return Pellix_GetDiskInfo(id, out, size); })
TextResult GetText(const std::function<int(char* out, unsigned* size)>& get,
                   unsigned buffer_size = 64 * 1024);
TextResult GetNtp(int id);

// One call of the status callback.
struct Status {
  int code;
  int id;

  bool operator==(const Status& other) const { return code == other.code && id == other.id; }
};
std::ostream& operator<<(std::ostream& out, const Status& status);
using Statuses = std::vector<Status>;

// Each test has a recorder of its own and is logged in to it.
class ApiTest : public ::testing::Test {
 protected:
  // For a test that needs a loopback address of its own, such as one with a fixed port.
  explicit ApiTest(const std::string& ip = "127.0.0.1") : recorder_(ip) {}

  void SetUp() override;
  // Logs out of every login that Login made, which also ends their callbacks.
  void TearDown() override;

  // One more login to the recorder; throws when it fails. With the same user it replaces the last.
  int Login(const std::string& user = kUser);

  // What the status callback has reported during this test.
  static Statuses statuses();
  [[nodiscard]] static bool WaitForStatus(int code, int id);

  TempFolder folder_;
  TestRecorder recorder_;
  int login_id_ = 0;

 private:
  std::mutex logins_mutex_;
  std::vector<int> logins_;
};

}  // namespace pellix::test
