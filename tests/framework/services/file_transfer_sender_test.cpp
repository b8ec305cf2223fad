/*
 * Drives the sending end of a file transfer tick by tick and compares the chunks that reach the
 * peer. A transfer starts when the peer accepts an offer that a caller still waits on, or when the
 * peer asks for a download; the peer's controls then move, slow, suspend or stop it. Chunks are
 * reduced to offset and size, while their content is checked against bytes_, which therefore has
 * to be set before they are taken. Refusals and failures are checked by the code that the peer and
 * the waiting caller get.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "framework/services/file_transfer_fixture.h"

namespace pellix::test {
namespace {

using testing::IsEmpty;

// The offset and the size of each chunk.
using Spans = std::vector<std::pair<uint64_t, size_t>>;

class FileSenderTest : public FileTransferTest {
 protected:
  // The path names the local file to read, while "remote" is the name given to the peer.
  // Registering the wait is what lets the peer's later answer start the transfer.
  void Offer(const std::string& path, uint64_t size) {
    NvrMsg::ReqFileUploadStart offer = UploadRequest("remote", size);
    offer.set_sender_file_name(path);
    data_->Await(REQ_FILE_UPLOAD_START, offer);
  }
  // The first chunk is on its way when this returns.
  void StartUpload(size_t size) {
    bytes_ = Pattern(size);
    Offer(folder_.Write("file", bytes_), size);
    Send(ACK_FILE_UPLOAD_START, UploadAck("file", size));
  }
  void SendControl(const Control& control) {
    Send(REQ_FILE_TRANSFER_RECEIVER_CONTROL, ControlBody(control));
  }

  // Also checks the chunks' bytes.
  Spans TakeSpans() {
    Spans spans;
    for (const Packet& chunk : Take(DATA_FILE_TRANSFER)) {
      spans.emplace_back(OffsetOf(chunk), chunk.body.size());
      // substr stops at the end of bytes_, so a chunk that runs past the file fails the
      // comparison; an offset beyond the end throws.
      EXPECT_TRUE(chunk.body == bytes_.substr(OffsetOf(chunk), chunk.body.size()));
    }
    return spans;
  }
  Spans NextTick() {
    Advance(kTickMs);
    return TakeSpans();
  }
  Controls TakeOwnControls() { return TakeControls(REQ_FILE_TRANSFER_SENDER_CONTROL); }

  std::string bytes_;
};

TEST_F(FileSenderTest, OneChunkGoesEachTickAndTheRecordWaitsForTheReceiversStop) {
  // Makes three chunks: two full ones and a last one of 5 bytes.
  StartUpload(2 * kChunkSize + 5);
  EXPECT_EQ(data_->result, 0);
  EXPECT_EQ(data_->state_at_result, TransferState::kRunning);
  // The first chunk goes out at the start, so one millisecond short of a tick there must be no
  // second one.
  Advance(kTickMs - 1);
  EXPECT_EQ(TakeSpans(), (Spans{{0, kChunkSize}}));
  // One chunk of two and a bit is just under half, and the progress is rounded down from 5000.
  EXPECT_EQ(data_->progress, 4999);
  EXPECT_EQ(NextTick(), (Spans{{kChunkSize, kChunkSize}}));
  EXPECT_EQ(NextTick(), (Spans{{2 * kChunkSize, 5}}));
  EXPECT_EQ(data_->progress, kFullProgress);

  // The end of the file is a valid place to resend from; there is simply nothing to send.
  SendControl({kResend, bytes_.size()});
  EXPECT_THAT(NextTick(), IsEmpty());
  // From here 2 * kChunkSize + 5 - (kChunkSize + 7) = kChunkSize - 2 bytes remain, which fit into
  // one chunk.
  SendControl({kResend, kChunkSize + 7});
  EXPECT_EQ(NextTick(), (Spans{{kChunkSize + 7, kChunkSize - 2}}));
  // All bytes have gone out twice over, yet the transfer stays open, since the receiver may still
  // ask for some again.
  EXPECT_EQ(data_->state, TransferState::kRunning);

  SendControl({kStop, 0});
  EXPECT_EQ(data_->state, TransferState::kComplete);
  const Packets acks = Take(ACK_FILE_TRANSFER_RECEIVER_CONTROL);
  // One answer for each of the two resends and one for the stop.
  ASSERT_EQ(acks.size(), 3u);
  EXPECT_EQ(acks[2].seq, kStartSeq);
  EXPECT_EQ(acks[2].As<NvrMsg::AckMsg>().ShortDebugString(), "nresult: 0 result_data: 4");

  // A late complaint does not undo the success.
  SendControl({kStop, ERR_WAIT_TIMEOUT});
  EXPECT_EQ(TakeRefusal(), ERR_NO_TRANSFER_DATA);
  EXPECT_THAT(Take(ACK_FILE_TRANSFER_RECEIVER_CONTROL), IsEmpty());
  EXPECT_EQ(data_->state, TransferState::kComplete);
}

TEST_F(FileSenderTest, OnlyContinueEndsASuspension) {
  StartUpload(4 * kChunkSize);
  TakeSpans();
  // The speed scales the chunk, not the tick: 3 gives 107 bytes, and half the normal speed gives
  // half a chunk.
  SendControl({kSpeed, 3});
  EXPECT_EQ(NextTick(), (Spans{{kChunkSize, 107}}));

  // So low a speed suspends the transfer and does not replace the last one, which is why 107 bytes
  // come again after the continue.
  SendControl({kSpeed, 2});
  EXPECT_THAT(NextTick(), IsEmpty());
  SendControl({kContinue, 0});
  // No tick has to pass, because a continue sends at once.
  EXPECT_EQ(TakeSpans(), (Spans{{kChunkSize + 107, 107}}));

  SendControl({kSuspend, 0});
  // Speed and offset are taken over during the suspension but send nothing; the continue then
  // starts at 0 with half a chunk.
  SendControl({kSpeed, kNormalSpeed / 2});
  SendControl({kResend, 0});
  EXPECT_THAT(NextTick(), IsEmpty());
  SendControl({kContinue, 0});
  EXPECT_EQ(TakeSpans(), (Spans{{0, kChunkSize / 2}}));
}

TEST_F(FileSenderTest, NoSpeedOverflowsOrOutgrowsThePacketLimit) {
  // After the first chunk a whole kMaxPacketSize is left, more than one packet can carry beside
  // its header, so the limit decides the size and not the end of the file.
  StartUpload(kChunkSize + kMaxPacketSize);
  TakeSpans();
  // Times the chunk size, this wraps round to 0.
  SendControl({kSpeed, uint64_t{1} << 53});
  Advance(kTickMs);
  const Packets chunks = Take(DATA_FILE_TRANSFER);
  ASSERT_EQ(chunks.size(), 1u);
  // The chunk must travel as one packet and still nearly fill it, with the remainder left for
  // header and extension.
  EXPECT_EQ(chunks[0].segments, 0u);
  EXPECT_GT(chunks[0].body.size(), kMaxPacketSize - 100);
}

TEST_F(FileSenderTest, AChunksSegmentsFitTheSendList) {
  Use(ConnectUdp());
  StartUpload(kChunkSize / 10);
  // The suspension ends with this transfer: the second one on the same link sends all the same.
  SendControl({kSuspend, 0});
  EXPECT_EQ(TakeSpans(), (Spans{{0, kChunkSize / 10}}));

  // Growing the file fills it with zeros, enough for the largest chunk.
  std::filesystem::resize_file("file", kMaxPacketSize);
  Offer("file", kMaxPacketSize);
  // In one datagram, so that the speed applies to the first chunk.
  link_->peer.SendBytes(Encode({ACK_FILE_UPLOAD_START, 0, kStartSeq,
                                UploadAck("file", kMaxPacketSize).SerializeAsString()}) +
                        Encode({REQ_FILE_TRANSFER_RECEIVER_CONTROL, 0, 1,
                                ControlBody({kSpeed, UINT64_MAX}).SerializeAsString()}));
  link_->peer.datagrams.clear();
  uint32_t segments = 0;
  // The count is read from the first datagrams that carry segment information, so the chunk need
  // not arrive in full.
  ASSERT_TRUE(RunUntil([&] {
    for (const std::string& datagram : link_->peer.datagrams) {
      CMsgPackage package;
      size_t skipped = 0;
      NvrMsg::ReqExtentHeader ext;
      if (package.Parse(datagram, &skipped) && SafeParseFromArray(ext, package.GetExt())) {
        segments = std::max(segments, ext.seg_info().segment_count());
      }
    }
    return segments != 0;
  }));
  // Each segment takes a place in the connection's send list, so a chunk cut into more than the
  // list holds could not be queued.
  EXPECT_LT(segments, CConnection::kMaxSendList);
}

TEST_F(FileSenderTest, NothingIsReadWhileTheLinkIsBackedUp) {
  StartUpload(3 * kChunkSize);
  TakeSpans();
  Congest(*link_);
  const int progress = data_->progress;
  // Three ticks pass without progress, so the file is not read ahead into a queue that cannot
  // drain.
  for (int i = 0; i < 3; ++i) worker_.Advance(kTickMs);
  EXPECT_EQ(data_->progress, progress);

  link_->peer.reading = true;
  Settle(*link_);
  // The transfer goes on where it stood, with one chunk and no burst for the ticks it missed.
  EXPECT_EQ(NextTick(), (Spans{{kChunkSize, kChunkSize}}));
}

TEST_F(FileSenderTest, AnAnswerThatIsNoGoAheadEndsTheWaitAndStopsThePeer) {
  folder_.Write("file", "bytes");
  std::filesystem::create_directory("folder");
  // The first five answers do not permit a start, by refusal, bad content, zero size or empty
  // name. In the last three the answer is good and the local file is at fault; the explicit length
  // keeps the zero byte inside the path.
  const struct {
    std::string path;
    std::string answer;
    int result;
  } kCases[] = {
      {"file", UploadAck("file", 5, kPeersRefusal).SerializeAsString(), kPeersRefusal},
      {"file", "\xFF", ERR_PARAM_ERROR},
      {"file", std::string("\x08\x00", 2), ERR_PARAM_ERROR},
      {"file", UploadAck("file", 0).SerializeAsString(), ERR_PARAM_ERROR},
      {"file", UploadAck("", 5).SerializeAsString(), ERR_PARAM_ERROR},
      {"gone", UploadAck("file", 5).SerializeAsString(), PELLIX_ERR_FILE_ENOENT},
      {"folder", UploadAck("file", 5).SerializeAsString(), PELLIX_ERR_FILE_EACCES},
      {std::string("a\0b", 3), UploadAck("file", 5).SerializeAsString(), ERR_LOCAL_FILE_FAILED},
  };
  for (const auto& test : kCases) {
    Offer(test.path, 5);
    Send({ACK_FILE_UPLOAD_START, 0, kStartSeq, test.answer});
    EXPECT_EQ(data_->result, test.result);
    // The peer is told the same code as the caller, even where the peer itself refused.
    EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, test.result}}));
    EXPECT_THAT(NextTick(), IsEmpty());
  }
}

TEST_F(FileSenderTest, NothingStartsUnlessTheCallerIsStillWaiting) {
  folder_.Write("file", "bytes");
  const NvrMsg::AckMsg ack = UploadAck("file", 5);
  // Three answers that must be ignored: nobody waits, the caller waits for a different request,
  // and the sequence number is not the one awaited.
  Send(ACK_FILE_UPLOAD_START, ack);
  data_->Await(REQ_FILE_DOWNLOAD_START, DownloadRequest("file"));
  Send(ACK_FILE_UPLOAD_START, ack);
  Offer("file", 5);
  Send(ACK_FILE_UPLOAD_START, ack, kStartSeq + 1);
  EXPECT_EQ(data_->result, std::nullopt);
  EXPECT_THAT(NextTick(), IsEmpty());

  // The offer made above still stands, but its caller goes before taking the result, so the peer
  // is stopped rather than sent a file.
  data_->caller_leaves = true;
  Send(ACK_FILE_UPLOAD_START, ack);
  EXPECT_THAT(NextTick(), IsEmpty());
  EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, ERR_WAIT_TIMEOUT}}));

  // Here the link is closed without a word to the peer, unlike the case before.
  data_->timed_out = true;
  link_->peer.Send({ACK_FILE_UPLOAD_START, 0, kStartSeq, ack.SerializeAsString()});
  EXPECT_TRUE(RunUntil([&] { return link_->peer.closed; }));
  EXPECT_THAT(link_->peer.received, IsEmpty());

  Use(ConnectTcp(), /*with_link_data=*/false);
  Send(ACK_FILE_UPLOAD_START, ack);
  EXPECT_EQ(TakeOwnControls(), (Controls{{kStop, ERR_NO_CONNECTION}}));
}

TEST_F(FileSenderTest, AFileThatShrinksFailsTheTransferAndClosesTheLink) {
  StartUpload(2 * kChunkSize);
  TakeSpans();
  // The second chunk can now read 1 byte where the file's size at the start promised kChunkSize.
  std::filesystem::resize_file("file", kChunkSize + 1);
  worker_.Advance(kTickMs);
  ASSERT_TRUE(RunUntil([&] { return link_->peer.closed; }));
  // The stop is all that arrives, so the short chunk was not sent.
  ASSERT_EQ(link_->peer.received.size(), 1u);
  EXPECT_EQ(ControlOf(link_->peer.received[0]), Control(kStop, ERR_SEND_FILE_FAILED));
  EXPECT_EQ(data_->state, TransferState::kFailed);
}

TEST_F(FileSenderTest, ADownloadResumesAtItsOffset) {
  bytes_ = Pattern(1000);
  folder_.Write("file", bytes_);
  Send(REQ_FILE_DOWNLOAD_START, Signed(DownloadRequest("file", 600)));
  const Packets acks = Take(ACK_FILE_DOWNLOAD_START);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].seq, kStartSeq);
  // file_size is the whole 1000 bytes although 400 remain, and the request's sequence number comes
  // back in the answer.
  EXPECT_EQ(acks[0].As<NvrMsg::AckMsg>().ShortDebugString(),
            R"(nresult: 0 file_download_start { file_name: "file" file_offset: 600 )"
            R"(file_size: 1000 save_file_name: "saved" })");
  EXPECT_EQ(TakeSpans(), (Spans{{600, 400}}));
}

TEST_F(FileSenderTest, ADownloadIsRefusedWithACode) {
  folder_.Write("file", "bytes");
  // The file exists outside the shared folder, so the refusal comes from the path and not from a
  // missing file.
  folder_.parent().Write("secret", "bytes");
  // A wrong password for a missing file gives ERR_NO_RIGHT, so the answer does not tell whether
  // the file exists. Offset 5 of 5 bytes leaves nothing to send, and 1 << 32 would turn into
  // offset 0 if cut to 32 bits.
  const std::pair<std::string, int> kCases[] = {
      {"", ERR_NO_PACKET_BODY},
      {"\xFF", ERR_PARSE_FAILED},
      {DownloadRequest("file").SerializeAsString(), ERR_NO_RIGHT},
      {WithUser(DownloadRequest("gone"), "user", "wrong").SerializeAsString(), ERR_NO_RIGHT},
      {Signed(DownloadRequest("../secret")).SerializeAsString(), ERR_PARAM_ERROR},
      {Signed(DownloadRequest("gone")).SerializeAsString(), PELLIX_ERR_FILE_ENOENT},
      {Signed(DownloadRequest("file", 5)).SerializeAsString(), ERR_PARAM_ERROR},
      {Signed(DownloadRequest("file", uint64_t{1} << 32)).SerializeAsString(), ERR_PARAM_ERROR},
  };
  for (const auto& [body, code] : kCases) {
    Send({REQ_FILE_DOWNLOAD_START, 0, kStartSeq, body});
    EXPECT_EQ(TakeRefusal(), code);
  }
  // Gives a transfer that was started in spite of its refusal time to show itself.
  Advance(kTickMs);
  EXPECT_THAT(link_->peer.received, IsEmpty());

  // A correct signature does not help on a link that has no link data.
  Use(ConnectTcp(), /*with_link_data=*/false);
  Send(REQ_FILE_DOWNLOAD_START, Signed(DownloadRequest("file")));
  EXPECT_EQ(TakeRefusal(), ERR_NO_RIGHT);
}

TEST_F(FileSenderTest, WhatIsMeantForAReceiverLeavesTheTransferAlone) {
  StartUpload(2 * kChunkSize);
  TakeSpans();
  // The link is sending, so a chunk sent to it is answered with a stop in the receiver's role and
  // must not touch the file being read.
  Send(Chunk(kChunkSize, "overwrite"));
  EXPECT_EQ(TakeControls(REQ_FILE_TRANSFER_RECEIVER_CONTROL),
            (Controls{{kStop, ERR_NO_TRANSFER_DATA}}));
  Send(REQ_FILE_TRANSFER_SENDER_CONTROL, ControlBody({kStop, 0}));
  EXPECT_EQ(NextTick(), (Spans{{kChunkSize, kChunkSize}}));
  EXPECT_TRUE(ReadFile("file") == bytes_);
}

TEST_F(FileSenderTest, ATaskOfAClosedLinkDoesNotReachTheHeirOfItsSocketNumber) {
  // The reference keeps the closed connection alive, so the task below can still name it.
  const ConnectionRef closed = link_->connection;
  link_->peer.Close();
  ASSERT_TRUE(RunUntil([&] { return closed->GetStatus() == ConnectionStatus::kClosed; }));
  // The system may give the new socket the number that the closed one had.
  Use(ConnectTcp());
  StartUpload(2 * kChunkSize);
  TakeSpans();

  // If the task were matched by socket number alone, it would suspend the new link's transfer and
  // the next tick would bring no chunk.
  const RefPtr task(new CThreadEventTask(closed, ControlBody({kSuspend, 0})));
  worker_.PostTask(task);
  EXPECT_EQ(NextTick().size(), 1u);
  EXPECT_EQ(task->WaitDone(1), ERR_NO_TRANSFER_DATA);
}

}  // namespace
}  // namespace pellix::test
