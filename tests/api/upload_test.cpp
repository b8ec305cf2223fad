/*
 * Moves files between the library and a scripted recorder: uploads that the application starts, on
 * a link of their own or on the login's, and transfers that the recorder asks for in the working
 * folder. For an upload the recorder accepts an offer, takes data chunks and steers the sender
 * with control messages until a stop ends the transfer. Tests compare the bytes, offsets, result
 * codes and final status. Where something must not happen, they first wait for an event that would
 * come later, such as a heartbeat's answer or the chunks of another upload.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "api/export_fixture.h"
#include "support/transfer_packets.h"

namespace pellix::test {
namespace {

using testing::AnyOf;
using testing::IsEmpty;

constexpr int kUntouched = -77;
// A status and a progress.
using UploadStatus = std::pair<int, int>;
constexpr UploadStatus kComplete{2, 10000};
constexpr UploadStatus kFailed{3, 0};

// Accepts by sending back the offered name and size. It serves as a handler, and is also called
// directly to accept an offer late.
void Accept(const Request& start) {
  const auto offer = start.As<NvrMsg::ReqFileUploadStart>();
  start.Reply(UploadAck(offer.sender_file_name(), offer.file_size()));
}

// The number beside the code depends on it: an offset for kResend, a speed for kSpeed, and a
// result for kStop, where 0 means that the file is complete.
void SendControl(const LinkPtr& link, const Control& control) {
  link->Send(REQ_FILE_TRANSFER_RECEIVER_CONTROL, 1, ControlBody(control));
}

class UploadTest : public ApiTest {
 protected:
  UploadTest() { recorder_.On(REQ_FILE_UPLOAD_START, Accept); }

  int Upload(const std::string& path) {
    int id = 0;
    EXPECT_EQ(Pellix_UploadUpgradeFile(login_id_, path.c_str(), &id), PELLIX_OK);
    return id;
  }
  int UploadCommonFile(const std::string& path) {
    const std::string json =
        R"({"dir_type":4,"file_name":")" + std::filesystem::path(path).generic_string() + R"("})";
    return Pellix_CommonFileUpload(login_id_, json.c_str());
  }
  // Drops the result code. A failed call shows as the untouched pair, which equals neither
  // kComplete nor kFailed, so this can be polled.
  static UploadStatus StatusOf(int id) {
    UploadStatus status{kUntouched, kUntouched};
    Pellix_GetUploadFileStatus(id, &status.first, &status.second);
    return status;
  }

  // Chunks that Take has already handed out are included, so the whole sequence can still be
  // checked after Receive.
  std::vector<Request> ChunksOf(int id) const {
    std::vector<Request> chunks;
    for (Request& chunk : recorder_.Received(DATA_FILE_TRANSFER)) {
      if (chunk.link->id() == id) chunks.push_back(std::move(chunk));
    }
    return chunks;
  }
  // Receives as a recorder does, asking again for what it misses, and reports the file complete.
  // `lost` holds the sequence numbers of chunks to overlook.
  std::string Receive(int id, size_t size, const std::set<uint32_t>& lost = {}) {
    std::string bytes;
    while (bytes.size() < size) {
      const Request chunk = recorder_.Take(DATA_FILE_TRANSFER);
      if (chunk.link->id() != id || lost.count(chunk.seq) != 0) continue;
      // Only a chunk that starts where the bytes so far end is added. One that starts later shows
      // a gap and leads to a request for the first missing byte; one that starts earlier is a
      // repeat and is passed over. If the first chunk is lost, the second one triggers a resend
      // from offset 0.
      if (OffsetOf(chunk) == bytes.size()) bytes += chunk.body;
      if (OffsetOf(chunk) > bytes.size()) SendControl(chunk.link, {kResend, bytes.size()});
    }
    // The upload counts as complete only when the recorder says so. That message is handled on the
    // library's side some time later, hence the polling.
    SendControl(recorder_.Link(id), {kStop, 0});
    EXPECT_TRUE(WaitUntil([&] { return StatusOf(id) == kComplete; }));
    return bytes;
  }
  // An upload to another recorder is the clock for what must not happen meanwhile.
  void LetTicksPass(size_t ticks) {
    TestRecorder other;
    other.On(REQ_FILE_UPLOAD_START, Accept);
    const int login = LogInTo(other);
    const std::string path = folder_.Write("clock", std::string(ticks * kChunkSize, 'c'));
    int id = 0;
    ASSERT_EQ(Pellix_UploadUpgradeFile(login, path.c_str(), &id), PELLIX_OK);
    // The file holds exactly one chunk per tick, and each Take waits for the next one. The chunks
    // go to a recorder of their own, so they don't mix with those under test.
    for (size_t i = 0; i < ticks; ++i) other.Take(DATA_FILE_TRANSFER);
    Pellix_Logout(login);
  }
  // One that goes on for minutes, and needs neither the disk nor the memory for it.
  int StartSlowUpload(uint64_t size = 10 * kChunkSize) {
    recorder_.On(REQ_FILE_UPLOAD_START, [](const Request& start) {
      const auto offer = start.As<NvrMsg::ReqFileUploadStart>();
      // In one write, so that no chunk goes at the normal speed.
      start.link->SendBytes(
          Encode({ACK_FILE_UPLOAD_START, start.link_id, start.seq,
                  UploadAck(offer.sender_file_name(), offer.file_size()).SerializeAsString()}) +
          Encode({REQ_FILE_TRANSFER_RECEIVER_CONTROL, start.link_id, 1,
                  ControlBody({kSpeed, 10}).SerializeAsString()}));
    });
    const std::string path = folder_.Write("slow", Pattern(kChunkSize));
    // Only the first chunk has a pattern. What resize_file adds reads as zeros, which lets a test
    // predict the bytes far into the file.
    std::filesystem::resize_file(path, size);
    const int id = Upload(path);
    // The answer shows that the low speed is in force before the caller goes on.
    recorder_.Take(ACK_FILE_TRANSFER_RECEIVER_CONTROL);
    return id;
  }
};

TEST_F(UploadTest, FirmwareArrivesByteForByteThroughLostChunks) {
  // Five full chunks and a short one, so that the end of the file is covered too.
  const std::string bytes = Pattern(5 * kChunkSize + 123);
  const std::string path = folder_.Write("firmware", bytes);
  const int id = Upload(path);

  const Request start = recorder_.Take(REQ_FILE_UPLOAD_START);
  // The recorder is told to store the file as "upgrade.bin", whatever its local name; the local
  // path goes along as the sender's name. The offer repeats the credentials and the login key
  // because it travels on a new link.
  auto expected = WithUser(UploadRequest("upgrade.bin", bytes.size()), kUser, kPassword);
  expected.set_sender_file_name(path);
  expected.set_dir_type(0);
  expected.mutable_user_info()->set_login_key(kLoginKey);
  EXPECT_EQ(start.As<NvrMsg::ReqFileUploadStart>().DebugString(), expected.DebugString());
  EXPECT_EQ(start.link->id(), id);
  EXPECT_NE(id, login_id_);

  // A plain comparison keeps a failure from printing both files in full.
  EXPECT_TRUE(Receive(id, bytes.size(), /*lost=*/{1, 3}) == bytes);
  uint32_t seq = 0;
  // A chunk sent again gets a new sequence number, so the numbers run on without a gap. This is
  // also why numbers 1 and 3 are each lost only once.
  for (const Request& chunk : ChunksOf(id)) EXPECT_EQ(chunk.seq, ++seq);
}

TEST_F(UploadTest, OverUdpAChunkGoesInSegments) {
  // This has to come before the upload, which opens its link at once.
  recorder_.UseUdpDataLinks();
  // Small enough for any receive buffer.
  const std::string bytes = Pattern(50000);
  const int id = Upload(folder_.Write("firmware", bytes));
  EXPECT_TRUE(Receive(id, bytes.size()) == bytes);
  EXPECT_GT(ChunksOf(id).at(0).segments, 1u);
}

TEST_F(UploadTest, TheApplicationSetsTheSpeedAndAVeryLowOneSuspends) {
  const int id = StartSlowUpload(3 * kChunkSize);
  // Gives 0 as long as no chunk has arrived, which may be so just after a slow start.
  const auto last_size = [&] { return ChunksOf(id).empty() ? 0 : ChunksOf(id).back().body.size(); };
  ASSERT_EQ(Pellix_SetUploadFildSpeed(id, 25), PELLIX_OK);
  EXPECT_TRUE(WaitUntil([&] { return last_size() == 896; }));

  ASSERT_EQ(Pellix_SetUploadFildSpeed(id, 2), PELLIX_OK);
  // Raising the speed doesn't wake a suspended upload. Only the recorder's kContinue below does.
  ASSERT_EQ(Pellix_SetUploadFildSpeed(id, kNormalSpeed), PELLIX_OK);
  StatusOf(id);  // Its question follows the last chunk.
  const size_t sent = ChunksOf(id).size();
  LetTicksPass(4);
  EXPECT_EQ(ChunksOf(id).size(), sent);

  SendControl(recorder_.Link(id), {kContinue, 0});
  EXPECT_TRUE(Receive(id, 3 * kChunkSize) == ReadFile(folder_.PathOf("slow")));
  // The first chunk after the pause has full size, so the speed set during the pause was kept.
  EXPECT_EQ(ChunksOf(id).at(sent).body.size(), kChunkSize);
  // The speed is the sender's own affair, and the recorder is sent no control message about it.
  EXPECT_THAT(recorder_.Received(REQ_FILE_TRANSFER_SENDER_CONTROL), IsEmpty());
  EXPECT_EQ(Pellix_SetUploadFildSpeed(id, kNormalSpeed), PELLIX_ERR_NO_TRANSFER_DATA);
}

TEST_F(UploadTest, SizesAndOffsetsReachBeyondFourGigabytes) {
  // Cut to 32 bits this would be 100, and the offset asked for below would be 90 instead of 2^32 +
  // 90.
  constexpr uint64_t kSize = (uint64_t{1} << 32) + 100;
  const int id = StartSlowUpload(kSize);
  EXPECT_EQ(recorder_.Take(REQ_FILE_UPLOAD_START).As<NvrMsg::ReqFileUploadStart>().file_size(),
            kSize);
  // Asking for a resend near the end jumps over four gigabytes. Chunks from before the jump may
  // still arrive, so the loop below skips them.
  SendControl(recorder_.Link(id), {kResend, kSize - 10});
  Request chunk;
  while (OffsetOf(chunk) != kSize - 10) chunk = recorder_.Take(DATA_FILE_TRANSFER);
  EXPECT_EQ(chunk.body, std::string(10, '\0'));
}

TEST_F(UploadTest, TheStatusIsTheRecordersUntilTheUploadHasEnded) {
  const int id = StartSlowUpload();
  recorder_.Answer(REQ_MSG_GET_UPLOAD_PROCESS, AckWith("result_data: 1 result_data2: 4200"));
  EXPECT_EQ(StatusOf(id), UploadStatus(1, 4200));
  EXPECT_EQ(recorder_.Take(REQ_MSG_GET_UPLOAD_PROCESS).link->id(), id);

  recorder_.Refuse(REQ_MSG_GET_UPLOAD_PROCESS, kRefusal);
  UploadStatus status{kUntouched, kUntouched};
  EXPECT_EQ(Pellix_GetUploadFileStatus(id, &status.first, &status.second), kRefusal);
  // This id differs from the real one only above its low 16 bits, so it would be found if ids were
  // compared as 16-bit numbers.
  EXPECT_EQ(Pellix_GetUploadFileStatus(id + 0x10000, &status.first, &status.second),
            PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(status, UploadStatus(kUntouched, kUntouched));

  // The recorder still refuses the status question, so kFailed can only come from what the library
  // itself noted when the upload ended.
  SendControl(recorder_.Link(id), {kStop, PELLIX_ERR_WRITE_FILE_FAILED});
  EXPECT_TRUE(WaitUntil([&] { return StatusOf(id) == kFailed; }));
}

TEST_F(UploadTest, AStopClosesTheLinkWhetherOrNotTheRecorderAnswers) {
  for (const bool answers : {true, false}) {
    // The handler stays silent in the second round, where only a timeout is accepted as the
    // result. The link has to close in both.
    recorder_.On(REQ_FILE_TRANSFER_SENDER_CONTROL, [answers](const Request& stop) {
      if (answers) stop.Reply(AckWith("result_data: 4"));
    });
    const int id = StartSlowUpload();
    // The wait is so short that even a prompt answer may miss it.
    EXPECT_THAT(Pellix_StopUploadFile(id),
                AnyOf(answers ? PELLIX_OK : PELLIX_ERR_WAIT_TIMEOUT, PELLIX_ERR_WAIT_TIMEOUT));
    const Request stop = recorder_.Take(REQ_FILE_TRANSFER_SENDER_CONTROL);
    EXPECT_EQ(stop.As<NvrMsg::ReqFileTransferControl>().ShortDebugString(),
              "ctl_code: TransCtlCodeStop");
    EXPECT_EQ(stop.link->id(), id);
    EXPECT_TRUE(stop.link->WaitClosed());
    // The recorder may see the link close a moment before the library forgets the id, so this
    // polls.
    EXPECT_TRUE(WaitUntil([&] { return Pellix_StopUploadFile(id) == PELLIX_ERR_NO_CONNECTION; }));
  }
  EXPECT_EQ(GetNtp(login_id_), Ok(kInitialNtpJson));
}

TEST_F(UploadTest, AFailedStartGivesItsCodeAndLeavesNoLink) {
  const std::string path = folder_.Write("firmware", "bytes");
  // A refusal counts in the upload's own answer and in a general result alike. A general result of
  // 0 is still no acceptance, since it confirms neither name nor size, and gives a parameter
  // error.
  const std::pair<TestRecorder::Handler, int> kCases[] = {
      {[&](const Request& start) { start.Reply(UploadAck(path, 5, kRefusal)); }, kRefusal},
      {[](const Request& start) { start.link->Send(ACK_MSG_RESULT, start.seq, Ack(kRefusal)); },
       kRefusal},
      {[](const Request& start) { start.ReplyResult(0); }, PELLIX_ERR_PARAM_ERROR},
      {[](const Request& start) { start.link->HangUp(); }, PELLIX_ERR_LINK_CLOSED},
  };
  int id = kUntouched;
  for (const auto& [answer, result] : kCases) {
    recorder_.On(REQ_FILE_UPLOAD_START, answer);
    EXPECT_EQ(Pellix_UploadUpgradeFile(login_id_, path.c_str(), &id), result);
    EXPECT_TRUE(recorder_.Take(REQ_FILE_UPLOAD_START).link->WaitClosed());
  }
  // A missing file, an empty one and a folder are turned down before anything is sent. The count
  // of offers below proves it: one for each case above and none for these.
  for (const std::string& bad :
       {folder_.PathOf("missing"), folder_.Write("empty", ""), folder_.path().string()}) {
    EXPECT_EQ(Pellix_UploadUpgradeFile(login_id_, bad.c_str(), &id), PELLIX_ERR_LOCAL_FILE_FAILED);
    EXPECT_EQ(UploadCommonFile(bad), PELLIX_ERR_LOCAL_FILE_FAILED);
  }
  EXPECT_EQ(id, kUntouched);
  EXPECT_EQ(recorder_.Received(REQ_FILE_UPLOAD_START).size(), std::size(kCases));
  EXPECT_THAT(recorder_.Received(DATA_FILE_TRANSFER), IsEmpty());
}

TEST_F(UploadTest, TheRecorderGetsWhatWasOfferedWhateverItAsksFor) {
  const std::string secret = folder_.Write("secret", "not for the recorder");
  const std::string path = folder_.Write("firmware", "offered");
  // The handler runs after the size was offered and before any data goes out. By then the file has
  // grown, and the answer names another file with that file's size, 20. The recorder must still
  // get just the 7 bytes that were offered.
  recorder_.On(REQ_FILE_UPLOAD_START, [=](const Request& start) {
    std::ofstream(path, std::ios::app) << ", and added since";
    start.Reply(UploadAck(secret, 20));
  });
  EXPECT_EQ(Receive(Upload(path), 7), "offered");
}

TEST_F(UploadTest, AStalledLinkDoesNotPullTheFileIntoMemory) {
  constexpr size_t kTicks = 6;
  constexpr int kFactor = 12;
  // At twelve times the normal speed these 72 chunks would be due within 6 ticks. The test waits
  // for 12, so a sender that read on regardless of the link would have the whole file in memory by
  // then.
  constexpr size_t kSize = kTicks * kFactor * kChunkSize;
  const std::string path = folder_.Write("firmware", std::string(kSize, 'a'));
  // Shared with the handler, which belongs to the fixture's recorder and so may outlive the test's
  // local variables.
  const auto stalled = std::make_shared<std::atomic<bool>>(true);
  recorder_.On(REQ_FILE_UPLOAD_START, [stalled](const Request& start) {
    Accept(start);
    SendControl(start.link, {kSpeed, kFactor * kNormalSpeed});
    // Holds up the recorder inside its handler, so that it takes nothing more from the link. The
    // clock upload is unaffected, as it has a recorder of its own.
    EXPECT_TRUE(WaitUntil([&] { return !*stalled; }));
  });
  const int id = Upload(path);
  LetTicksPass(2 * kTicks);

  // What has been read already can't show this.
  std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(kSize - 1).put('z');
  *stalled = false;
  // The last byte became 'z' only after the wait, so it arrives as 'z' only if the end of the file
  // was read after that.
  EXPECT_EQ(Receive(id, kSize).back(), 'z');
}

TEST_F(UploadTest, ACommonFileTravelsOnTheLoginsOwnLink) {
  // Longer the second time, when the first one's success must not show any more.
  for (const size_t size : {size_t{10}, kChunkSize + 10}) {
    const std::string bytes = Pattern(size);
    const std::string path = folder_.Write("photo.jpg", bytes);
    ASSERT_EQ(UploadCommonFile(path), PELLIX_OK);
    const Request start = recorder_.Take(REQ_FILE_UPLOAD_START);
    // Unlike a firmware offer this one carries no credentials, since the link has already logged
    // in.
    auto expected = UploadRequest("photo.jpg", size);
    expected.set_sender_file_name(std::filesystem::path(path).generic_string());
    expected.set_dir_type(4);
    EXPECT_EQ(start.As<NvrMsg::ReqFileUploadStart>().DebugString(), expected.DebugString());
    EXPECT_EQ(start.link->id(), login_id_);
    EXPECT_NE(StatusOf(login_id_), kComplete);
    EXPECT_TRUE(Receive(login_id_, size) == bytes);
  }
}

TEST_F(UploadTest, ARefusedOrUnawaitedAnswerSendsNothingAndKeepsTheLogin) {
  const std::string path = folder_.Write("photo.jpg", "bytes");
  recorder_.Answer(REQ_FILE_UPLOAD_START, UploadAck(path, 5, kRefusal));
  EXPECT_EQ(UploadCommonFile(path), kRefusal);
  // Takes the refused offer out of the way, so that the next Take gets the one that was left
  // unanswered.
  recorder_.Take(REQ_FILE_UPLOAD_START);

  recorder_.Ignore(REQ_FILE_UPLOAD_START);
  {
    const ShortTimeout short_timeout;
    EXPECT_EQ(UploadCommonFile(path), PELLIX_ERR_WAIT_TIMEOUT);
  }
  // This acceptance comes after the caller has given up, and must not set off any data.
  Accept(recorder_.Take(REQ_FILE_UPLOAD_START));

  // Nor does the wait for something else count.
  recorder_.On(REQ_GET_NETWORK_NTP, [this, path](const Request& request) {
    // Sent while the library waits for the NTP answer, and with that request's sequence number. It
    // must neither start the upload nor pass for the awaited answer.
    request.link->Send(ACK_FILE_UPLOAD_START, request.seq, UploadAck(path, 5));
    recorder_.AnswerNormally(request);
  });
  EXPECT_EQ(GetNtp(login_id_), Ok(kInitialNtpJson));
  LetTicksPass(3);
  EXPECT_THAT(recorder_.Received(DATA_FILE_TRANSFER), IsEmpty());
  EXPECT_THAT(statuses(), IsEmpty());
}

// Transfers that the recorder starts.
class PeerTransferTest : public ApiTest {
 protected:
  // A number of the recorder's own choosing, so that a test can see it come back in the answer.
  static constexpr uint32_t kSeq = 900;

  // Returns once the library has handled the request.
  void Ask(const LinkPtr& link, int msg_id, const google::protobuf::Message& request) {
    link->Send(msg_id, kSeq, request);
    link->Send(REQ_HEART_BEAT, kSeq);
    recorder_.Take(ACK_HEART_BEAT);
  }

  WorkingFolder work_;
};

TEST_F(PeerTransferTest, WithTheLoginsCredentialsFilesMoveBothWays) {
  int extra_id = 0;
  ASSERT_EQ(Pellix_NewDataLink(login_id_, &extra_id), PELLIX_OK);
  // A further data link is served just like the login's own link. The bytes depend on the id, so
  // the second round must really replace the file of the first.
  for (const int id : {login_id_, extra_id}) {
    const LinkPtr link = recorder_.Link(id);
    const std::string bytes = Pattern(1000, id);
    Ask(link, REQ_FILE_UPLOAD_START, WithUser(UploadRequest("file", 1000), kUser, kPassword));
    const Request accepted = recorder_.Take(ACK_FILE_UPLOAD_START);
    EXPECT_EQ(accepted.seq, kSeq);
    EXPECT_EQ(accepted.body, UploadAck("at-the-sender", 1000).SerializeAsString());
    link->Send(Chunk(0, bytes));
    // Other control messages may come before the final stop, so they are passed over.
    while (ControlOf(recorder_.Take(REQ_FILE_TRANSFER_RECEIVER_CONTROL)) != Control(kStop, 0)) {
    }
    EXPECT_EQ(work_.files(), (Files{{"file", bytes}}));

    Ask(link, REQ_FILE_DOWNLOAD_START, WithUser(DownloadRequest("file"), kUser, kPassword));
    EXPECT_EQ(recorder_.Take(DATA_FILE_TRANSFER).body, bytes);
    // Windows replaces no file that is still open.
    Ask(link, REQ_FILE_TRANSFER_RECEIVER_CONTROL, ControlBody({kStop, 0}));
  }
}

TEST_F(PeerTransferTest, OtherCredentialsAndOtherFoldersAreNotServed) {
  work_.Write("file", "inside");
  const std::string outside = work_.parent().Write("secret", "outside");
  Login("operator");
  // The first three cases have the wrong credentials for this login. The last two have the right
  // ones, but lead out of the working folder, once through ".." and once by an absolute path.
  const struct {
    std::string name, user, password;
  } kCases[] = {{"file", kUser, "guess"},
                {"file", "operator", kPassword},
                {"file", "", ""},
                {"../secret", kUser, kPassword},
                {outside, kUser, kPassword}};
  const LinkPtr link = recorder_.Link(login_id_);
  for (const auto& test : kCases) {
    Ask(link, REQ_FILE_DOWNLOAD_START,
        WithUser(DownloadRequest(test.name), test.user, test.password));
    Ask(link, REQ_FILE_UPLOAD_START,
        WithUser(UploadRequest(test.name, 1), test.user, test.password));
    // The stop that answers this chunk proves that the refused offer left no transfer open to
    // write into.
    link->Send(Chunk(0, "x"));
    EXPECT_EQ(ControlOf(recorder_.Take(REQ_FILE_TRANSFER_RECEIVER_CONTROL)),
              Control(kStop, PELLIX_ERR_NO_TRANSFER_DATA));
  }
  EXPECT_THAT(recorder_.Received(ACK_FILE_DOWNLOAD_START), IsEmpty());
  EXPECT_THAT(recorder_.Received(ACK_FILE_UPLOAD_START), IsEmpty());
  EXPECT_EQ(work_.files(), (Files{{"file", "inside"}}));
  EXPECT_EQ(ReadFile(outside), "outside");
}

TEST_F(PeerTransferTest, ALogoutRemovesAnUnfinishedUpload) {
  const LinkPtr link = recorder_.Link(login_id_);
  Ask(link, REQ_FILE_UPLOAD_START, WithUser(UploadRequest("file", 1000), kUser, kPassword));
  // Even before any data arrives, the accepted offer has left something in the folder. Without
  // this check the test would also pass if nothing had ever been created.
  EXPECT_FALSE(std::filesystem::is_empty("."));
  Pellix_Logout(login_id_);
  // The removal may finish only after Pellix_Logout has returned, so the test polls for it.
  EXPECT_TRUE(WaitUntil([] { return std::filesystem::is_empty("."); }));
}

}  // namespace
}  // namespace pellix::test
