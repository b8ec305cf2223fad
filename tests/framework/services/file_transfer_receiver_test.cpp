/*
 * Drives the receiving end of a file transfer by playing the peer on a real link. A start helper
 * opens an upload or a download, chunks then move it on, and the tests look at the controls sent
 * back, the reported progress and the files in the folder. The helpers that take packets also
 * remove them, so an expectation covers what came since the last take. Timeouts are reached by
 * moving the clock, and a transfer's state carries over from step to step within a test.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "framework/services/file_transfer_fixture.h"
#include "framework/services/heart_beat_module.h"

namespace pellix::test {
namespace {

using testing::IsEmpty;

constexpr int64_t kTimeOutMs = 2000;
constexpr int kResendsBeforeGivingUp = 9;

// The state, and how far the transfer has come.
using Progress = std::pair<int, int>;

class FileReceiverTest : public FileTransferTest {
 protected:
  void StartUpload(const std::string& name, uint64_t size) {
    Send(REQ_FILE_UPLOAD_START, Signed(UploadRequest(name, size)));
    ASSERT_EQ(Take(ACK_FILE_UPLOAD_START).size(), 1u);
  }
  void GrantDownload(uint64_t offset, uint64_t size, int result = 0) {
    NvrMsg::AckMsg ack;
    ack.set_nresult(result);
    NvrMsg::AckFileDownloadStart& start = *ack.mutable_file_download_start();
    start.set_file_name("remote");
    start.set_file_offset(offset);
    start.set_file_size(size);
    // Differs from the name the caller chose, so a receiver that let the peer name the local file
    // would not produce "saved".
    start.set_save_file_name("peers-choice");
    Send(ACK_FILE_DOWNLOAD_START, ack);
  }
  // To the file "saved".
  void StartDownload(uint64_t offset, uint64_t size, int result = 0) {
    // The wait has to be registered before the answer comes, because an answer that nobody waits
    // for starts nothing.
    data_->Await(REQ_FILE_DOWNLOAD_START, DownloadRequest("remote", offset));
    GrantDownload(offset, size, result);
  }
  void CloseLink() {
    link_->peer.Close();
    // The worker has to notice the close and give up the socket first; only then is the old
    // transfer over and a new link put in place.
    ASSERT_TRUE(RunUntil([&] { return link_->connection->GetFd() == platform::kNoSocket; }));
    Use(ConnectTcp());
  }

  Controls TakeOwnControls() { return TakeControls(REQ_FILE_TRANSFER_RECEIVER_CONTROL); }
  // In these tests the state is 0 for a running download, 1 for a running upload, 2 for a complete
  // transfer and 3 for none or a failed one. Progress counts ten-thousandths, so 2 of 8 bytes read
  // as 2500.
  Progress AskProgress() {
    Send({REQ_MSG_GET_UPLOAD_PROCESS, 0, kStartSeq});
    const auto ack = Take(ACK_MSG_GET_UPLOAD_PROCESS).at(0).As<NvrMsg::AckMsg>();
    return {ack.result_data(), ack.result_data2()};
  }
};

TEST_F(FileReceiverTest, ChunksAreWrittenInOrderAndTheFileIsReplacedAtTheEnd) {
  std::filesystem::create_directory("sub");
  folder_.Write("sub/file", "old");
  EXPECT_EQ(AskProgress(), Progress(3, 0));
  StartUpload("sub/file", 8);

  Send(Chunk(0, "ab"));
  // Offset 0 is already written, so the repeat is dropped without a control and must not overwrite
  // "ab".
  Send(Chunk(0, "XX"));
  EXPECT_THAT(TakeOwnControls(), IsEmpty());
  // Byte 2 is due, so a chunk at 4 leaves a gap; it is not kept, and the sender is asked to go
  // back to 2.
  Send(Chunk(4, "efgh"));
  // Cut to 32 bits this offset would be 2, just the one that is due, and the chunk would be
  // written.
  Send(Chunk((uint64_t{1} << 32) + 2, "XX"));
  EXPECT_EQ(TakeOwnControls(), (Controls{{kResend, 2}, {kResend, 2}}));
  EXPECT_EQ(AskProgress(), Progress(1, 2500));
  EXPECT_EQ(ReadFile("sub/file"), "old");

  Send(Chunk(2, "cdefgh"));
  EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, 0}}));
  EXPECT_EQ(AskProgress(), Progress(2, kFullProgress));
  EXPECT_EQ(folder_.files(), (Files{{"sub/file", "abcdefgh"}}));
  EXPECT_EQ(data_->delivered, "abcdefgh");
}

TEST_F(FileReceiverTest, AStalledTransferIsGivenUpAfterNineResends) {
  StartUpload("file", 8);
  Advance(kTimeOutMs);
  EXPECT_EQ(TakeOwnControls(), (Controls{{kResend, 0}}));
  Advance(kTimeOutMs - 1);
  // The chunk restarts both the clock and the count: one resend has already been spent, yet nine
  // more follow before the stop.
  Send(Chunk(0, "ab"));
  for (int i = 0; i < kResendsBeforeGivingUp; ++i) {
    Advance(kTimeOutMs - 1);
    EXPECT_THAT(TakeOwnControls(), IsEmpty());
    Advance(1);
    EXPECT_EQ(TakeOwnControls(), (Controls{{kResend, 2}}));
  }
  Advance(kTimeOutMs);
  EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, ERR_WAIT_TIMEOUT}}));
  EXPECT_THAT(folder_.files(), IsEmpty());
  // Giving up forgets the transfer altogether, whereas a bad chunk leaves its progress to be read.
  EXPECT_EQ(AskProgress(), Progress(3, 0));
}

TEST_F(FileReceiverTest, NothingThatFollowsTakesACompleteFileAway) {
  StartDownload(0, 2);
  Send(Chunk(0, "ab"));
  Send(Chunk(2, "surplus"));
  // Ten timeouts are one more than the resends allowed, which brings the receiver to its final
  // stop even though the file is complete.
  for (int i = 0; i <= kResendsBeforeGivingUp; ++i) Advance(kTimeOutMs);
  EXPECT_EQ(TakeOwnControls().back(), Control(kStop, ERR_WAIT_TIMEOUT));
  EXPECT_EQ(folder_.files(), (Files{{"saved", "ab"}}));
}

TEST_F(FileReceiverTest, ABadChunkFailsTheUploadAndLeavesTheOldFile) {
  folder_.Write("file", "old");
  // The two bare packets lack the extension or carry one that does not parse. The last chunk would
  // end at 2 + 3 = 5, beyond the announced 4 bytes.
  const std::pair<Packet, int> kCases[] = {
      {Chunk(2, ""), ERR_NO_PACKET_BODY},
      {{DATA_FILE_TRANSFER, 0, 1, "cd"}, ERR_NO_PACKET_BODY},
      {{DATA_FILE_TRANSFER, 0, 1, "cd", "\xFF"}, ERR_PARSE_FAILED},
      {Chunk(2, "cde"), ERR_OFFSET_TOO_BIG},
  };
  for (const auto& [packet, code] : kCases) {
    StartUpload("file", 4);
    Send(Chunk(0, "ab"));
    Send(packet);
    // This chunk would have fitted, but the failure has ended the transfer, so it is answered with
    // a second stop instead of being written.
    Send(Chunk(2, "cd"));
    Advance(kTimeOutMs);
    EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, code}, {kStop, ERR_NO_TRANSFER_DATA}}));
    // Half of the 4 bytes had arrived, and the failed record still says so.
    EXPECT_EQ(AskProgress(), Progress(3, 5000));
    EXPECT_EQ(folder_.files(), (Files{{"file", "old"}}));
  }
}

TEST_F(FileReceiverTest, AnUploadThatCannotTakeItsPlaceIsAFailure) {
  StartUpload("file", 2);
  // The upload has been accepted by now, so the bytes can be received and it is the final
  // replacement that fails on the directory.
  std::filesystem::create_directory("file");
  Send(Chunk(0, "ab"));
  EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, ERR_WRITE_FILE_FAILED}}));
  EXPECT_THAT(folder_.files(), IsEmpty());
}

TEST_F(FileReceiverTest, AnAbandonedUploadLeavesNothing) {
  folder_.Write("file", "old");
  const std::function<void()> kEnds[] = {
      [&] {
        Send(REQ_FILE_TRANSFER_SENDER_CONTROL, ControlBody({kStop, ERR_SEND_FILE_FAILED}));
        EXPECT_EQ(Take(ACK_FILE_TRANSFER_SENDER_CONTROL).at(0).As<NvrMsg::AckMsg>().result_data(),
                  4u);
      },
      [&] {
        // A new upload on the same link displaces the first. It writes the same three bytes "old",
        // so the check after each case holds here too.
        StartUpload("file", 3);
        Send(Chunk(0, "old"));
      },
      [&] { CloseLink(); },
  };
  for (const auto& end : kEnds) {
    StartUpload("file", 4);
    Send(Chunk(0, "ab"));
    end();
    EXPECT_EQ(folder_.files(), (Files{{"file", "old"}}));
  }
}

TEST_F(FileReceiverTest, AnUploadIsRefusedWithACode) {
  std::filesystem::create_directory("folder");
  // Rights are needed before the name or the size counts. Of the signed requests, one is empty,
  // one leaves the folder, one names a missing directory and one a directory in place of a file.
  const std::pair<std::string, int> kCases[] = {
      {"", ERR_NO_PACKET_BODY},
      {"\xFF", ERR_PARSE_FAILED},
      {UploadRequest("file", 1).SerializeAsString(), ERR_NO_RIGHT},
      {WithUser(UploadRequest("file", 1), "user", "wrong").SerializeAsString(), ERR_NO_RIGHT},
      {Signed(UploadRequest("file", 0)).SerializeAsString(), ERR_PARAM_ERROR},
      {Signed(UploadRequest("../file", 1)).SerializeAsString(), ERR_PARAM_ERROR},
      {Signed(UploadRequest("gone/file", 1)).SerializeAsString(), ERR_UPLOAD_OPEN_FILE_FAILED},
      {Signed(UploadRequest("folder", 1)).SerializeAsString(), ERR_UPLOAD_OPEN_FILE_FAILED},
  };
  for (const auto& [body, code] : kCases) {
    Send({REQ_FILE_UPLOAD_START, 0, kStartSeq, body});
    EXPECT_EQ(TakeRefusal(), code);
  }
  EXPECT_THAT(link_->peer.received, IsEmpty());
  EXPECT_THAT(folder_.files(), IsEmpty());
}

TEST_F(FileReceiverTest, WhatIsMeantForASenderLeavesTheTransferAlone) {
  StartUpload("file", 2);
  // This control is addressed to a sending end, and the link is receiving, so it is refused and
  // the upload goes on.
  Send(REQ_FILE_TRANSFER_RECEIVER_CONTROL, ControlBody({kStop, 0}));
  EXPECT_EQ(TakeRefusal(), ERR_NO_TRANSFER_DATA);
  NvrMsg::AckMsg stopped;
  stopped.set_nresult(0);
  stopped.set_result_data(kStop);
  // An acknowledgement of a stop that this end never sent must not end the upload either.
  Send(ACK_FILE_TRANSFER_SENDER_CONTROL, stopped);
  Send(Chunk(0, "ab"));
  EXPECT_EQ(folder_.files(), (Files{{"file", "ab"}}));
}

TEST_F(FileReceiverTest, ALinkThatSentHeartbeatsGoesOnSendingThem) {
  // Starting a transfer must not switch off the sending side that is set here.
  CHeartBeatModule::AddHeartBeatSocket(*link_->connection, /*send=*/true);
  StartUpload("file", 2);
  Advance(CHeartBeatModule::kHeartBeatPeriodMs);
  EXPECT_TRUE(link_->connection->CheckHeartBeat());
}

TEST_F(FileReceiverTest, AnInterruptedDownloadIsResumedInTheFileThatWasAskedFor) {
  StartDownload(0, 4);
  EXPECT_EQ(data_->result, 0);
  Send(Chunk(0, "ab"));
  EXPECT_EQ(AskProgress(), Progress(0, 5000));
  CloseLink();

  // The size is that of the whole file, not of the rest. The offset matches the two bytes kept
  // from the broken link.
  StartDownload(2, 4);
  Send(Chunk(2, "cd"));
  EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, 0}}));
  EXPECT_EQ(folder_.files(), (Files{{"saved", "abcd"}}));
}

TEST_F(FileReceiverTest, ADownloadThatCannotStartTouchesNoFile) {
  // No caller waits yet, so this grant is ignored; the single stop expected below belongs to the
  // next one.
  GrantDownload(0, 4);
  data_->caller_leaves = true;
  StartDownload(0, 4);
  EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, ERR_WAIT_TIMEOUT}}));
  EXPECT_THAT(folder_.files(), IsEmpty());

  data_->caller_leaves = false;
  folder_.Write("saved", "ab");
  // The folder holds two bytes of "saved". A refusal is passed on as it is, offset 4 leaves
  // nothing to fetch, offset 0 would overwrite an existing file, and offset 3 would leave a hole
  // after byte 2.
  const struct {
    uint64_t offset;
    int answer;
    int result;
  } kCases[] = {{2, kPeersRefusal, kPeersRefusal},
                {4, 0, ERR_PARAM_ERROR},
                {0, 0, PELLIX_ERR_FILE_EEXIST},
                {3, 0, ERR_LOCAL_FILE_FAILED}};
  for (const auto& test : kCases) {
    StartDownload(test.offset, 4, test.answer);
    EXPECT_EQ(data_->result, test.result);
    EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, test.result}}));
    EXPECT_EQ(folder_.files(), (Files{{"saved", "ab"}}));
  }
}

}  // namespace
}  // namespace pellix::test
