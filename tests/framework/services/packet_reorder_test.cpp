/*
 * Feeds sequence numbers to the reorder buffers of a UDP link and checks which come out, in what
 * order and when. Arrive plays the stream module: a number in order passes straight through,
 * others are held until the buffer says they may go. Scan is the timed sweep that frees packets
 * when nothing more arrives. Each message id has a buffer of its own, whose state lasts from one
 * call to the next.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "framework/harness/worker_test.h"
#include "framework/services/packet_reorder_module.h"
#include "protocol/message_ids.h"

namespace pellix::test {
namespace {

using Seqs = std::vector<uint32_t>;
using testing::ElementsAre;
using testing::IsEmpty;

class ReorderTest : public WorkerTest {
 protected:
  // Does what a stream module does, and returns what it would deliver.
  Seqs Arrive(const Seqs& seqs, int msg_id = DATA_PREVIEW_STREAM) {
    CPacketReorderData& buffer = CPacketReorderModule::GetReorderData(*link_.connection, msg_id);
    Seqs out;
    for (const uint32_t seq : seqs) {
      // A number in order does not flush what waits behind it: 3, 2, 1 gives just 1. When 5
      // follows, it releases 2, 3 and 5, and 4 then comes too late.
      if (buffer.IsInOrder(seq)) {
        out.push_back(seq);
        continue;
      }
      const std::string bytes = Bytes(seq);
      CMsgPackage package;
      size_t skipped = 0;
      package.Parse(bytes, &skipped);
      buffer.AddUnOrderPacket(worker_.GetCurTime(), package);
      if (buffer.CheckRelease(worker_.GetCurTime())) Flush(buffer, out);
    }
    return out;
  }

  Seqs Scan(int msg_id = DATA_PREVIEW_STREAM) {
    Seqs out;
    for (auto* buffer : CPacketReorderModule::CheckTimeOutReorderData(worker_, msg_id)) {
      EXPECT_EQ(worker_.FindConnection(buffer->GetFd()), link_.connection.get());
      Flush(*buffer, out);
    }
    return out;
  }

 private:
  static std::string Bytes(uint32_t seq) {
    return Encode(Packet{kTestMsg, 9, seq, Pattern(50, seq), "ext"});
  }

  static void Flush(CPacketReorderData& buffer, Seqs& out) {
    uint32_t seq = 0;
    while (const PacketPtr packet = buffer.PopNextPacket(&seq)) {
      // The string of a packet held since an earlier round is gone, so the buffer must have its
      // own copy of the bytes.
      EXPECT_EQ(packet->GetBytes(), Bytes(seq));
      out.push_back(seq);
    }
  }

  const Link link_ = ConnectUdp();
};

TEST_F(ReorderTest, EarlyPacketsWaitForTheGapAndNoneComesOutTwice) {
  const struct {
    Seqs arriving, delivered;
  } cases[] = {
      {{0, 1, 0, 2}, {0, 1, 0, 2}},          {{3, 2, 1}, {1}},
      {{3, 2, 1, 5, 4, 6}, {1, 2, 3, 5, 6}}, {{1, 2, 1, 2, 3}, {1, 2, 3}},
      {{2, 2, 1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  int msg_id = kTestMsg;
  for (const auto& c : cases) EXPECT_EQ(Arrive(c.arriving, ++msg_id), c.delivered);
}

TEST_F(ReorderTest, TheThirtyFirstHeldPacketReleasesThemAll) {
  // The numbers 2 to 31, with 1 missing; 40 then is the thirty-first.
  Seqs held(30);
  std::iota(held.begin(), held.end(), 2);
  EXPECT_THAT(Arrive(held), IsEmpty());
  held.push_back(40);
  EXPECT_EQ(Arrive({40}), held);
}

TEST_F(ReorderTest, AGapIsGivenUp200MsAfterTheFirstPacketBehindIt) {
  Arrive({3});
  worker_.Advance(199);
  // The 5 does not renew the wait, which runs from the arrival of 3.
  EXPECT_THAT(Arrive({5}), IsEmpty());
  worker_.Advance(1);
  EXPECT_THAT(Arrive({7}), ElementsAre(3, 5, 7));
  EXPECT_THAT(Arrive({1, 6, 8, 10}), ElementsAre(8));
}

TEST_F(ReorderTest, ASeqFarBehindIsANewRoundOfNumbers) {
  Arrive({19999999});
  worker_.Advance(200);
  EXPECT_THAT(Scan(), ElementsAre(19999999));
  // 3 is far enough behind to open a new round and sorts after 20000001, whereas 10000000 is
  // merely late and is dropped.
  EXPECT_THAT(Arrive({3, 20000001, 10000000}), IsEmpty());
  worker_.Advance(200);
  EXPECT_THAT(Scan(), ElementsAre(20000001, 3));
  EXPECT_THAT(Arrive({4}), ElementsAre(4));
}

TEST_F(ReorderTest, EachMessageIdHasATurnOfItsOwnEvery100Ms) {
  const int ids[] = {DATA_PREVIEW_STREAM, DATA_PLAYBACK_STREAM, DATA_NET_TALK_DOWN};
  for (const int id : ids) Arrive({2}, id);
  // At 150 ms the packets are too young, and the scan uses up the turn. At 249 ms they are old
  // enough, but just 99 ms have passed since that turn; 250 ms satisfies both.
  for (const int64_t step : {150, 99}) {
    worker_.Advance(step);
    for (const int id : ids) EXPECT_THAT(Scan(id), IsEmpty());
  }
  worker_.Advance(1);
  for (const int id : ids) EXPECT_THAT(Scan(id), ElementsAre(2));
}

}  // namespace
}  // namespace pellix::test
