/*
 * Tests the search for recorders over real UDP multicast. A socket held by the fixture plays the
 * recorder: it reads the questions that the library sends to the group and sends datagrams back to
 * the library's port, while a mutex-guarded collector keeps what the callback receives. The tests
 * share one library and one fixed port, so each teardown stops the search and waits until that
 * port can be bound again.
 */
#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/socket.h"
#include "support/api_test.h"

namespace pellix::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kGroup = 0xE0000035;  // 224.0.0.53
constexpr uint16_t kRecorderPort = 8053;
constexpr uint16_t kLibraryPort = 8054;
// Counts the eight bytes of version and command, which leaves 220 for the rest.
constexpr size_t kRecordSize = 228;
constexpr uint32_t kVersion = 0x9527;
constexpr uint32_t kQuestion = 0x45123;
constexpr uint32_t kAnswer = 0x12345;

std::string Record(uint32_t version, uint32_t cmd, const std::string& rest) {
  return LittleEndian(version) + LittleEndian(cmd) + rest;
}

std::string Answer(uint32_t seed) {
  return Record(kVersion, kAnswer, Pattern(kRecordSize - 8, seed));
}

// The user value of a search.
class Finds {
 public:
  static void PELLIX_CALL Add(const NvrSearchPacket* answer, void* user) {
    auto& finds = *static_cast<Finds*>(user);
    const std::lock_guard lock(finds.mutex_);
    // Copies the size of the struct, not of the datagram, so a longer answer is recorded as its
    // first 228 bytes.
    finds.records_.emplace_back(reinterpret_cast<const char*>(answer), sizeof *answer);
  }
  std::vector<std::string> records() const {
    const std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> records_;
};

class SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("PELLIX_TEST_NETNS")) << "run this through cmake/netns.sh";
    StartLibraryOnce();
    ASSERT_TRUE(recorder_.Bind({0, kRecorderPort}) && recorder_.JoinGroup(kGroup) &&
                recorder_.SetNonBlocking());
  }
  void TearDown() override {
    Pellix_StopSearchNvr();
    EXPECT_TRUE(WaitUntil(IsLibraryPortFree));
  }

  // The probing socket is a temporary, so the check itself does not keep the port.
  static bool IsLibraryPortFree() { return platform::Socket::OpenUdp().Bind({0, kLibraryPort}); }

  // Empty when none has come.
  std::string ReadQuestion() {
    // Twice a record, so that an overlong question shows up as a mismatch instead of being cut to
    // fit.
    char bytes[2 * kRecordSize];
    return {bytes, recorder_.ReceiveFrom(bytes, sizeof bytes, nullptr).bytes};
  }
  void ExpectFreshQuestions(int count) {
    // Drops the questions already queued, so that those counted below were read after this call
    // began.
    while (!ReadQuestion().empty()) {
    }
    for (int i = 0; i < count; ++i) {
      std::string question;
      ASSERT_TRUE(WaitUntil([&] { return !(question = ReadQuestion()).empty(); }));
      EXPECT_EQ(question, Record(kVersion, kQuestion, std::string(kRecordSize - 8, '\0')));
    }
  }
  void Send(const std::string& bytes) {
    recorder_.SendTo(bytes.data(), bytes.size(), {kGroup, kLibraryPort});
  }

  Finds finds_;
  Finds later_finds_;
  platform::Socket recorder_ = platform::Socket::OpenUdp();
};

TEST_F(SearchTest, ItKeepsAskingAndHandsOverEveryValidAnswerWhole) {
  ASSERT_EQ(Pellix_StartSearchNvr(Finds::Add, &finds_), PELLIX_OK);
  ExpectFreshQuestions(2);
  const std::string rest = Pattern(kRecordSize - 8);
  // Four of these must be dropped: one a byte short, one with the question's command, one of
  // another version and one empty. The repeated answer is handed over twice, and the overlong one
  // counts as valid.
  for (const std::string& datagram :
       {Answer(1), Answer(2).substr(0, kRecordSize - 1), Record(kVersion, kQuestion, rest),
        Record(kVersion + 1, kAnswer, rest), std::string(), Answer(1), Answer(3) + "longer"}) {
    Send(datagram);
  }
  EXPECT_TRUE(WaitUntil([&] { return finds_.records().size() >= 3; }));
  EXPECT_THAT(finds_.records(), ElementsAre(Answer(1), Answer(1), Answer(3)));
}

TEST_F(SearchTest, ASecondSearchOutlivesTheSocketOfTheFirst) {
  ASSERT_EQ(Pellix_StartSearchNvr(Finds::Add, &finds_), PELLIX_OK);
  // Takes over from the first search: the answers below must reach this user value alone.
  ASSERT_EQ(Pellix_StartSearchNvr(Finds::Add, &later_finds_), PELLIX_OK);
  ExpectFreshQuestions(2);
  Send(Answer(1));
  Send(Answer(2));
  EXPECT_TRUE(WaitUntil([&] { return later_finds_.records().size() >= 2; }));
  EXPECT_THAT(later_finds_.records(), ElementsAre(Answer(1), Answer(2)));
  EXPECT_THAT(finds_.records(), IsEmpty());
}

TEST_F(SearchTest, AStopSilencesTheCallbackAndATakenPortFailsTheStart) {
  ASSERT_EQ(Pellix_StartSearchNvr(Finds::Add, &finds_), PELLIX_OK);
  EXPECT_EQ(Pellix_StopSearchNvr(), PELLIX_OK);
  Send(Answer(1));
  platform::Socket squatter = platform::Socket::OpenUdp();
  // Binding succeeds once the library has let go of its socket, so an answer still on its way can
  // no longer arrive after the check below.
  ASSERT_TRUE(WaitUntil([&] { return squatter.Bind({0, kLibraryPort}); }));
  EXPECT_THAT(finds_.records(), IsEmpty());

  EXPECT_EQ(Pellix_StartSearchNvr(Finds::Add, &finds_), PELLIX_ERR_SEARCH_CONNECT_FAILED);
  // Gives the port back, so that the failed start can be repeated with success.
  squatter = {};
  ASSERT_EQ(Pellix_StartSearchNvr(Finds::Add, &finds_), PELLIX_OK);
  ExpectFreshQuestions(2);
}

}  // namespace
}  // namespace pellix::test
