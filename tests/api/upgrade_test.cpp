/*
 * Drives remote upgrades and the handling of backups against a scripted recorder that listens for
 * UDP at a fixed port, and reads the description out of local firmware files. The fixture opens
 * the port and installs default answers before a test body runs; a test replaces an answer, makes
 * a call and compares the result code, the outputs and the request the recorder took. An upgrade
 * gets an id of its own that its status and stop calls need, while backup calls name an address
 * instead.
 */
#include <random>
#include <stdexcept>

#include "support/api_test.h"
#include "support/transfer_packets.h"

namespace pellix::test {
namespace {

constexpr uint16_t kUpgradePort = 7010;
constexpr size_t kNameRecordSize = 64;
// No expected output has this value, so an output that still holds it was not written.
constexpr int kUntouched = -77;

// The port is fixed, so tests that run side by side each take an address of their own. Wine doesn't
// tell loopback addresses apart on UDP; there they take turns.
std::string OwnLoopbackAddress() {
  if (PELLIX_TEST_SHARED_LOOPBACK) return "127.0.0.1";
  std::random_device random;
  std::string ip = "127";
  // Each part lies between 1 and 250, which keeps 0 and 255 out. Two tests can still draw the same
  // address, though rarely.
  for (int i = 0; i < 3; ++i) ip += "." + std::to_string(1 + random() % 250);
  return ip;
}

class UpgradeTest : public ApiTest {
 protected:
  UpgradeTest() : ApiTest(OwnLoopbackAddress()) {
    // Another test may hold the port for a while, hence the repeated tries and the longer
    // deadline.
    EXPECT_TRUE(WaitUntil([this] { return TakePort(); }, 3 * kDeadline));
    for (const int id : {REQ_MSG_DO_UPGRADE, REQ_MSG_DO_BACKUP_RECOVER, REQ_MSG_DO_BACKUP_DELETE}) {
      AnswerBytes(id, LittleEndian(0));
    }
    AnswerBytes(REQ_MSG_GET_UPGRADE_PROCESS, LittleEndian(1) + LittleEndian(42));
  }

  // A runtime_error means "not yet", so that WaitUntil tries again. Other exceptions pass through.
  bool TakePort() try {
    return recorder_.OpenUdp(kUpgradePort) != nullptr;
  } catch (const std::runtime_error&) {
    return false;
  }
  void AnswerBytes(int msg_id, const std::string& bytes) {
    // The handler runs after this method has returned, so it keeps its own copy of the bytes.
    recorder_.On(msg_id, [bytes](const Request& request) { request.ReplyBytes(bytes); });
  }
  const char* address() const { return recorder_.ip().c_str(); }
  int Start() {
    int id = 0;
    EXPECT_EQ(Pellix_UpgradeStart(login_id_, &id), PELLIX_OK);
    return id;
  }
  int AskStatus(int id) { return Pellix_GetUpgradeStatus(id, &status_, &progress_); }
  TextResult BackupList() {
    return GetText(
        [&](char* out, unsigned* size) { return Pellix_GetNvrBackupList(address(), out, size); });
  }

  // Nothing resets these two between calls, so a test can see whether a failed AskStatus left them
  // alone.
  int status_ = kUntouched;
  int progress_ = kUntouched;
};

TEST_F(UpgradeTest, AnUpgradeIsStartedWatchedAndStopped) {
  const int id = Start();
  EXPECT_NE(id, login_id_);
  EXPECT_EQ(AskStatus(id), PELLIX_OK);
  EXPECT_EQ(std::pair(status_, progress_), std::pair(1, 42));
  // Both requests carry the upgrade's id, sequence number 1 and no body.
  for (const int msg_id : {REQ_MSG_DO_UPGRADE, REQ_MSG_GET_UPGRADE_PROCESS}) {
    const Request request = recorder_.Take(msg_id);
    EXPECT_TRUE(request.link->is_udp());
    EXPECT_EQ(Encode(request), Encode({msg_id, static_cast<uint32_t>(id), 1}));
  }

  EXPECT_EQ(Pellix_UpgradeStop(id), PELLIX_OK);
  EXPECT_EQ(AskStatus(id), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_UpgradeStop(id), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(GetNtp(login_id_), Ok(kInitialNtpJson));
}

TEST_F(UpgradeTest, TheUpgradeOutlivesTheLoginButNotTheNextLinkToItsAddress) {
  const int first = Start();
  const int second = Start();
  EXPECT_NE(second, first);
  Pellix_Logout(login_id_);
  EXPECT_EQ(AskStatus(first), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_UpgradeStop(first), PELLIX_ERR_NO_CONNECTION);
  // Starting again for the same address ended the first upgrade; the second goes on without the
  // login. Only a new start needs the login.
  EXPECT_EQ(AskStatus(second), PELLIX_OK);
  int id = 0;
  EXPECT_EQ(Pellix_UpgradeStart(login_id_, &id), PELLIX_ERR_NO_CONNECTION);
}

TEST_F(UpgradeTest, AResultIsTheRecordersUnlessItIsCutShort) {
  // The first four bytes are the result and the rest is ignored. Three bytes or none can't hold a
  // result.
  const std::pair<std::string, int> kCases[] = {
      {LittleEndian(5) + "ignored", 5},
      {LittleEndian(static_cast<uint32_t>(-9)), -9},
      {LittleEndian(0, 3), PELLIX_ERR_PARSE_FAILED},
      {"", PELLIX_ERR_PARSE_FAILED},
  };
  for (const auto& [bytes, result] : kCases) {
    for (const int id : {REQ_MSG_DO_UPGRADE, REQ_MSG_DO_BACKUP_RECOVER, REQ_MSG_DO_BACKUP_DELETE}) {
      AnswerBytes(id, bytes);
    }
    int id = kUntouched;
    EXPECT_EQ(Pellix_UpgradeStart(login_id_, &id), result);
    // Even a positive result such as 5 counts as a failure, so no id is handed out.
    EXPECT_EQ(id, kUntouched);
    EXPECT_EQ(Pellix_RecoverNvrBackup(address(), "a"), result);
    EXPECT_EQ(Pellix_DeleteNvrBackup(address(), "a"), result);
  }

  AnswerBytes(REQ_MSG_DO_UPGRADE, LittleEndian(0));
  // Status and progress need eight bytes. With seven the status would be readable, yet neither
  // output may change.
  AnswerBytes(REQ_MSG_GET_UPGRADE_PROCESS, LittleEndian(1, 7));
  EXPECT_EQ(AskStatus(Start()), PELLIX_ERR_PARSE_FAILED);
  EXPECT_EQ(std::pair(status_, progress_), std::pair(kUntouched, kUntouched));
}

TEST_F(UpgradeTest, OnlyItsOwnAnswerCompletesARequest) {
  // Four answers of the wrong kind and one with the wrong sequence number come first. They all
  // carry zeros, so taking one of them would show as success instead of kRefusal.
  recorder_.On(REQ_MSG_DO_BACKUP_RECOVER, [](const Request& request) {
    for (const int other : {ACK_MSG_DO_UPGRADE, ACK_MSG_GET_UPGRADE_PROCESS,
                            ACK_MSG_GET_BACKUP_LIST, ACK_MSG_DO_BACKUP_DELETE}) {
      request.link->Send(other, request.seq, LittleEndian(0, 8));
    }
    request.link->Send(ACK_MSG_DO_BACKUP_RECOVER, request.seq + 1, LittleEndian(0));
    request.ReplyBytes(LittleEndian(kRefusal));
  });
  EXPECT_EQ(Pellix_RecoverNvrBackup(address(), "a"), kRefusal);
}

TEST_F(UpgradeTest, TheUpgradeLinkHasNoLoginAndSoServesNoFile) {
  const WorkingFolder work;
  work.Write("file", "bytes");
  const int id = Start();
  const LinkPtr link = recorder_.Link(id);
  // The empty pair matters: it would match if the link's missing credentials were compared as
  // empty strings.
  for (const auto& [user, password] :
       {std::pair("upgrade_user", "placeholder"), std::pair("", "")}) {
    link->Send(REQ_FILE_DOWNLOAD_START, 2, WithUser(DownloadRequest("file"), user, password));
  }
  // The heartbeat follows the requests on the same link, so its answer shows that they were passed
  // over and are not just late.
  link->Send(REQ_HEART_BEAT, 1);
  recorder_.Take(ACK_HEART_BEAT);
  EXPECT_TRUE(recorder_.Received(ACK_FILE_DOWNLOAD_START).empty());
}

TEST_F(UpgradeTest, TheBackupListIsSplitAtEverySpace) {
  // Two spaces in a row give an empty entry, but a space at the end gives none. The text stops at
  // the first zero byte, and an empty text leaves out the list itself.
  const std::pair<std::string, std::string> kCases[] = {
      {"a b  c", R"({"version_list":["a","b","","c"]})"},
      {std::string("v1 \0 junk", 9), R"({"version_list":["v1"]})"},
      {"", "{}"},
  };
  for (const auto& [text, json] : kCases) {
    AnswerBytes(REQ_MSG_GET_BACKUP_LIST, text);
    EXPECT_EQ(BackupList(), Ok(json));
  }
}

TEST_F(UpgradeTest, ABackupsNameAlwaysEndsWithinItsRecord) {
  // A name of 63 bytes just fits before the closing zero, and one of 70 is cut to 63. Shorter
  // names are filled up with zeros.
  for (const size_t length : {0, 5, 63, 70}) {
    const std::string name(length, 'n');
    std::string record = name.substr(0, kNameRecordSize - 1);
    record.resize(kNameRecordSize);
    EXPECT_EQ(Pellix_RecoverNvrBackup(address(), name.c_str()), PELLIX_OK);
    EXPECT_EQ(recorder_.Take(REQ_MSG_DO_BACKUP_RECOVER).body, record);
    EXPECT_EQ(Pellix_DeleteNvrBackup(address(), name.c_str()), PELLIX_OK);
    EXPECT_EQ(recorder_.Take(REQ_MSG_DO_BACKUP_DELETE).body, record);
  }
  EXPECT_EQ(Pellix_DeleteNvrBackup("no address", "a"), PELLIX_ERR_DO_CONNECT_FAILED);
}

TEST(UpgradeFileInfoTest, TheDescriptionIsFoundThroughTheTrailer) {
  const TempFolder folder;
  const std::string description = R"({"version":"1.2.3.4"})";
  const std::string body = "firmware" + description + "gap";
  const TextResult failed{PELLIX_ERR_UPGRADE_FILE_INFO_FAILED, ""};
  // The last eight bytes hold the description's length, and the very last of them doesn't count:
  // "#####219" means 21. The gap before them is one byte longer than the number has digits, 3
  // bytes for 21 and 5 for 1234. So 21 + 3 + 8 = 32 bytes is the smallest file that works here,
  // and "ga" makes it one too short. In the long case 1213 zeros fill the 21 bytes up to 1234 and
  // are dropped from the result.
  const std::pair<std::string, TextResult> kCases[] = {
      {body + "#####21?", Ok(description)},
      {body + "#####219", Ok(description)},
      {body + std::string("\0#21\0xy?", 8), Ok(description)},
      {description + "gap#####21?", Ok(description)},
      {description + std::string(1213, '\0') + "-gap-###1234?", Ok(description)},
      {description + "ga#####21?", failed},
      {body + "#####19?", failed},
      {body + "####-21?", failed},
      {body + "9999999?", failed},
      {body + "########", failed},
      {"21", failed},
  };
  const auto read = [](const std::string& path) {
    return GetText([&](char* out, unsigned* size) {
      return Pellix_GetUpgradeFileInfo(path.c_str(), out, size);
    });
  };
  for (const auto& [bytes, expected] : kCases) {
    EXPECT_EQ(read(folder.Write("firmware", bytes)), expected) << bytes;
  }
  EXPECT_EQ(read(folder.PathOf("missing")), failed);

  const std::string path = folder.Write("firmware", kCases[0].first);
  unsigned size = 0;
  // A null buffer with a size asks for the space needed, here 21 bytes and the closing zero.
  EXPECT_EQ(Pellix_GetUpgradeFileInfo(path.c_str(), nullptr, &size), PELLIX_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, description.size() + 1);
  EXPECT_EQ(Pellix_GetUpgradeFileInfo(nullptr, nullptr, &size), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Pellix_GetUpgradeFileInfo(path.c_str(), nullptr, nullptr), PELLIX_ERR_INVALID_ARG);
}

}  // namespace
}  // namespace pellix::test
