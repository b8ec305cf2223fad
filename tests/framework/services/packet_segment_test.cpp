/*
 * Checks how long messages are cut into segments and put together again. For cutting, messages are
 * sent on the worker's connections and the peers' view is examined, either as raw datagrams or as
 * rebuilt packets. For joining, segments made by hand go in through the TCP peer, and finished
 * messages appear in delivered_. Unfinished messages stay in the module between calls of Feed,
 * which several tests rely on, and refusals or drops are counted in the log.
 */
#include <algorithm>
#include <random>

#include "NvrMsg.pb.h"
#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "framework/services/packet_segment_module.h"
#include "protocol/message_ids.h"

namespace pellix::test {
namespace {

// total and offset are in bytes of the whole body, and index counts from 0 up to count - 1.
struct SegmentInfo {
  uint32_t total, offset, count, index;
  uint32_t msg_id = kTestMsg;
};

// The real message id travels in the extension, as the packet's own id marks it as a segment.
// Segments of one message share their seq.
Packet MakeSegment(uint32_t seq, const SegmentInfo& info, std::string slice) {
  NvrMsg::ReqExtentHeader ext;
  NvrMsg::ReqPackageSegment& segment = *ext.mutable_seg_info();
  segment.set_msg_id(info.msg_id);
  segment.set_total_data_length(info.total);
  segment.set_cur_data_index(info.offset);
  segment.set_segment_count(info.count);
  segment.set_cur_segment_index(info.index);
  return {MSG_PACKAGE_SEGMENT, 0, seq, std::move(slice), ext.SerializeAsString()};
}

NvrMsg::ReqExtentHeader FileOffset(uint64_t offset) {
  NvrMsg::ReqExtentHeader ext;
  ext.mutable_transfile_ext_info()->set_cur_file_offset(offset);
  return ext;
}

class SegmentTest : public WorkerTest {
 protected:
  SegmentTest() { StartModules({&CPacketSegmentModule::Instance()}); }

  void Feed(const std::vector<Packet>& packets) {
    for (const Packet& packet : packets) tcp_.peer.Send(packet);
    Settle(tcp_);
  }

  // The sizes of the slices that the UDP peer has seen since the last call.
  std::vector<size_t> TakeSliceSizes() {
    std::vector<size_t> sizes;
    // Empties the list, so that each case sees its own datagrams.
    for (const std::string& datagram : std::exchange(udp_.peer.datagrams, {})) {
      const PacketHeader header = PacketHeader::Read(datagram.data());
      sizes.push_back(datagram.size() - kHeaderSize - header.ext_length);
    }
    return sizes;
  }

  const Link tcp_ = ConnectTcp();
  const Link udp_ = ConnectUdp();
  LogCapture log_;
};

// Body and extension together may reach 1420 bytes; the extension used here takes 4, which leaves
// 1416. Slices are rounded up and the last takes the rest: 2861 bytes in three give 954, 954 and
// 953.
TEST_F(SegmentTest, ADatagramLinkCutsWhatExceedsItsPacketIntoEvenSlices) {
  const std::string offset = FileOffset(5).SerializeAsString();
  const struct {
    size_t body;
    std::string ext;
    std::vector<size_t> slices;
  } cases[] = {
      {1420, "", {1420}},          {1421, "", {711, 710}},     {1416, offset, {1416}},
      {1500, "", {750, 750}},      {1417, offset, {709, 708}}, {2860, "", {1430, 1430}},
      {2861, "", {954, 954, 953}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(udp_.connection->SendMsg(kTestMsg, Pattern(c.body), 7, 9, c.ext));
    Settle(udp_);
    EXPECT_EQ(TakeSliceSizes(), c.slices);
    EXPECT_EQ(Encode(udp_.peer.received.back()),
              Encode(Packet{kTestMsg, 9, 7, Pattern(c.body), c.ext}));
  }

  // A packet that already is a segment goes out whole however long it is, for a segment must not
  // be cut again.
  ASSERT_TRUE(udp_.connection->SendMsg(MSG_PACKAGE_SEGMENT, Pattern(3000), 7, 9,
                                       MakeSegment(7, {3000, 0, 1, 0}, "").ext));
  Settle(udp_);
  EXPECT_EQ(TakeSliceSizes(), std::vector<size_t>{3000});
}

TEST_F(SegmentTest, AMessageIsMeasuredAfreshAndItsSegmentsShareOneSeq) {
  NvrMsg::AckMsg body;
  body.set_nresult(1);
  const NvrMsg::ReqExtentHeader ext = FileOffset(77);
  udp_.connection->SendMsg(kTestMsg, &body);
  // The same message object has grown since its first sending. A size remembered from then would
  // cut off the new body.
  body.set_result_str(std::string(5000, 'x'));
  ASSERT_TRUE(udp_.connection->SendMsg(kTestMsg, &body, 0, 0, &ext));
  Settle(udp_);
  // The long message has seq 2 right after the short one's 1, so its segments did not use up
  // numbers of their own.
  EXPECT_EQ(Encode(udp_.peer.received.at(1)),
            Encode(Packet{kTestMsg, udp_.connection->GetLinkId(), 2, body.SerializeAsString(),
                          ext.SerializeAsString()}));
}

TEST_F(SegmentTest, TcpCutsOnlyBeyondItsOwnLimit) {
  // One byte more than fits into a single packet; without its first byte the body just fits and is
  // sent uncut.
  const std::string body = Pattern(0xFFFFE0 - kHeaderSize + 1);
  ASSERT_TRUE(tcp_.connection->SendMsg(kTestMsg, std::string_view(body).substr(1)));
  ASSERT_TRUE(tcp_.connection->SendMsg(kTestMsg, body));
  Settle(tcp_);
  EXPECT_EQ(tcp_.peer.received.at(0).segments, 0u);
  EXPECT_EQ(tcp_.peer.received.at(1).segments, 2u);
  EXPECT_TRUE(tcp_.peer.received.at(1).body == body);
}

TEST_F(SegmentTest, ABodyThatRunsOutBeforeItsLastPacketIsNotReadPastItsEnd) {
  // Held back and flushed bit by bit: all at once, they would overflow the peer's socket.
  udp_.connection->SetStatus(ConnectionStatus::kConnecting);
  const std::string body = Pattern(1440 * 1440);
  ASSERT_TRUE(udp_.connection->SendMsg(kTestMsg, body));
  udp_.connection->SetStatus(ConnectionStatus::kOpen);
  // Slices of 1440 bytes use this body up after 1440 packets, so no further one may be queued or
  // read from beyond the end.
  EXPECT_EQ(udp_.connection->SendListSize(), 1440u);
  ASSERT_TRUE(RunUntil([&] { return udp_.peer.received.size() == 1; }));
  EXPECT_TRUE(udp_.peer.received[0].body == body);
}

TEST_F(SegmentTest, WhatCannotBeCutIsRefused) {
  NvrMsg::ReqExtentHeader long_ext;
  for (int i = 0; i < 1000; ++i) long_ext.add_ext_header_type(NvrMsg::PacketHeaderExtType_MIN);
  EXPECT_FALSE(udp_.connection->SendMsg(kTestMsg, nullptr, 0, 0, &long_ext)) << "no body";
  // The segment information is added to the message's own extension, which is impossible if that
  // does not parse.
  EXPECT_FALSE(udp_.connection->SendMsg(kTestMsg, Pattern(2000), 0, 0, "\xFF"));
  EXPECT_FALSE(udp_.connection->SendMsg(kTestMsg, Pattern(kMaxPacketSize))) << "no peer holds it";
  Settle(udp_);
  EXPECT_TRUE(udp_.peer.datagrams.empty());

  // A receiver keeps the body behind the header and the extension of a segment, here one of two.
  const size_t room =
      kMaxPacketSize - kHeaderSize - MakeSegment(0, {0xFFFFFF, 0x800000, 2, 1}, "").ext.size();
  // One byte more than the receiver has room for. The same body without its first byte passes
  // below, which fixes the limit exactly.
  const std::string body = Pattern(room + 1);
  NvrMsg::AckMsg message;
  // The field's tag and length take up the five bytes left out, so the serialized message is as
  // long as body and must be refused too.
  message.set_result_str(body.substr(5));
  ASSERT_EQ(message.ByteSizeLong(), body.size());
  EXPECT_FALSE(tcp_.connection->SendMsg(kTestMsg, body));
  EXPECT_FALSE(tcp_.connection->SendMsg(kTestMsg, &message));
  ASSERT_TRUE(tcp_.connection->SendMsg(kTestMsg, std::string_view(body).substr(1)));
  Settle(tcp_);
  ASSERT_EQ(tcp_.peer.received.size(), 1u);
  EXPECT_EQ(tcp_.peer.received[0].segments, 2u);
  EXPECT_TRUE(tcp_.peer.received[0].body == std::string_view(body).substr(1));
}

TEST_F(SegmentTest, InterleavedShuffledAndRepeatedSegmentsGiveEachMessageOnce) {
  // In slices of 334 bytes this makes three segments of 334, 334 and 332.
  const Packet first{kTestMsg, 9, 1, Pattern(1000, 1), FileOffset(77).SerializeAsString()};
  const Packet second{kTestMsg + 1, 9, 2, Pattern(250000, 2)};
  std::vector<Packet> segments = Segment(first, 334);
  const Packet last = segments.back();
  // The first segment comes twice and the last not at all, so a receiver that counted arrivals
  // would think the message complete.
  segments.back() = segments.front();
  for (const Packet& segment : Segment(second, 9000)) segments.push_back(segment);
  // The generator's default seed gives the same order on each run.
  std::shuffle(segments.begin(), segments.end(), std::minstd_rand());
  Feed(segments);
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].msg_id, second.msg_id);
  EXPECT_TRUE(delivered_[0].body == second.body);

  Feed({last});
  ASSERT_EQ(delivered_.size(), 2u);
  NvrMsg::ReqExtentHeader ext;
  ASSERT_TRUE(ext.ParseFromString(delivered_[1].ext) && ext.has_seg_info());
  // The delivered extension still holds the segment information; without it, the sender's own
  // extension must remain.
  ext.clear_seg_info();
  delivered_[1].ext = ext.SerializeAsString();
  EXPECT_EQ(Encode(delivered_[1]), Encode(first));
}

TEST_F(SegmentTest, HostileSegmentsAreRefusedAndHarmNoOtherMessage) {
  // Offset 1 plus 4 bytes ends at 5 in a body of 4; offset UINT32_MAX - 1 plus 4 wraps round to 2
  // and would look harmless. The disguised id is the segment id again once cut to 16 bits. The
  // last two cases use seq 1 and contradict the size or the count of the message begun below.
  const std::pair<const char*, Packet> cases[] = {
      {"a broken extension", {MSG_PACKAGE_SEGMENT, 0, 2, "evil", "\xFF"}},
      {"no extension", {MSG_PACKAGE_SEGMENT, 0, 2, "evil"}},
      {"no segments", MakeSegment(2, {4, 0, 0, 0}, "evil")},
      {"an index beyond the count", MakeSegment(2, {4, 0, 1, 1}, "evil")},
      {"an absurd count", MakeSegment(2, {4, 0, UINT32_MAX, 0}, "evil")},
      {"an empty message", MakeSegment(2, {0, 0, 1, 0}, "")},
      {"a slice beyond the body", MakeSegment(2, {4, 1, 1, 0}, "evil")},
      {"an end that wraps", MakeSegment(2, {UINT32_MAX, UINT32_MAX - 1, 1, 0}, "evil")},
      {"a size that wraps", MakeSegment(2, {UINT32_MAX - 20, 0, 1, 0}, "evil")},
      {"more than a packet", MakeSegment(2, {0x1000000 - 20, 0, 1, 0}, "evil")},
      {"a segment in a segment", MakeSegment(2, {4, 0, 1, 0, MSG_PACKAGE_SEGMENT}, "evil")},
      {"the same in disguise", MakeSegment(2, {4, 0, 1, 0, 0x10000 + MSG_PACKAGE_SEGMENT}, "evil")},
      {"a body that grows", MakeSegment(1, {100000, 50000, 2, 1}, "evil")},
      {"a count that grows", MakeSegment(1, {8, 4, 100, 99}, "evil")},
  };
  // Half a message is left open while the bad segments arrive, and it must still be completed
  // after them.
  Feed({MakeSegment(1, {8, 0, 2, 0}, "good")});
  size_t refusals = 0;
  for (const auto& [what, segment] : cases) {
    Feed({segment});
    // Asks for exactly one more refusal per case, so neither a silent drop nor a double report
    // passes.
    EXPECT_EQ(log_.Count("<CSegmentPacketDataMgr::AddCheckPacket("), ++refusals) << what;
  }
  Feed({MakeSegment(1, {8, 4, 2, 1}, "news")});
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].body, "goodnews");
}

TEST_F(SegmentTest, WhatNoSliceCoversShowsNothingOfAnEarlierPacket) {
  // Leaves recognisable bytes in memory that the next packet may be given.
  tcp_.connection->SendMsg(kTestMsg, std::string(2000, 's'));
  // The one segment covers byte 999 alone; the 999 before it were never sent and must read as
  // zeros.
  Feed({MakeSegment(1, {1000, 999, 1, 0}, "x")});
  EXPECT_EQ(delivered_.at(0).body, std::string(999, '\0') + "x");
}

TEST_F(SegmentTest, UnfinishedMessagesHoldBoundedMemoryAndTheNewestSurvives) {
  const CClassCounter::Entry& packets = *CClassCounter::Instance().Find(ClassId::kPacket);
  uint32_t seq = 0;
  // Three messages of 16000000 bytes come to 48000000, over the bound on bytes, while 1500 tiny
  // ones test the bound on their number.
  for (const auto& [count, size] : {std::pair(3, 16000000u), std::pair(1500, 2u)}) {
    std::vector<Packet> starts;
    for (int i = 0; i < count; ++i) starts.push_back(MakeSegment(++seq, {size, 0, 2, 0}, "a"));
    Feed(starts);
    EXPECT_LT(packets.bytes_constructed - packets.bytes_destroyed, 40000000);
  }
  // Completes the message begun last, which must have survived while older ones were dropped to
  // make room.
  Feed({MakeSegment(seq, {2, 1, 2, 1}, "b")});
  EXPECT_EQ(delivered_.at(0).body, "ab");
  // The oldest message is the one to go, and it is reported once.
  EXPECT_EQ(log_.Count("Seg packet recv overflow : msgId=30100, segs=2, curSegCount=1, seq=1\r\n"),
            1u);
}

TEST_F(SegmentTest, AMessageIsGivenUpAMinuteAfterItsFirstSegment) {
  const std::vector<Packet> segments = Segment({kTestMsg, 0, 5, "abc"}, 1);
  Feed({segments[0]});
  worker_.Advance(59999);
  // The second segment does not extend the minute, which ends one millisecond later.
  Feed({segments[1]});
  worker_.Advance(1);
  EXPECT_EQ(log_.Count("Seg packet recv timeout : msgId=30100, segs=3, curSegCount=2, seq=5"), 1u);

  // Finds its message gone and begins a new one, which the two segments sent again below complete.
  Feed({segments[2]});
  EXPECT_TRUE(delivered_.empty());
  Feed({segments[0], segments[1]});
  EXPECT_EQ(delivered_.at(0).body, "abc");
}

}  // namespace
}  // namespace pellix::test
