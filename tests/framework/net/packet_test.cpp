// Packets, their parser, their pool and the receive buffer.
#include "framework/net/packet.h"

#include <cstring>

#include "framework/harness/worker_test.h"
#include "framework/net/line_buffer.h"

namespace pellix::test {
namespace {

using namespace std::string_literals;

class PacketTest : private FreshProcess, public testing::Test {
 protected:
  // Counts the packets that lie idle in the pool as well as those in use, because an idle packet
  // has not been destroyed.
  static int64_t LivePackets() {
    const CClassCounter::Entry& entry = *CClassCounter::Instance().Find(ClassId::kPacket);
    return entry.constructed - entry.destroyed;
  }

  CPacketObjectPool& pool_ = CPacketObjectPool::Instance();
};

// Takes the lengths unchecked, so that a case can hold a header that contradicts itself or the
// data behind it.
std::string Header(uint32_t total_length, uint16_t ext_length) {
  std::string bytes(PacketHeader::kSize, '\0');
  PacketHeader{total_length, ext_length}.Write(bytes.data());
  return bytes;
}

TEST_F(PacketTest, TheHeaderIsBigEndianBothWays) {
  // The total 0x1A is 26: 20 of header, 2 of extension, 4 of body. The suffix s keeps the zeros,
  // and the literal has to end after \x94, since the e of "exbody" would count as another hex
  // digit.
  const std::string wire = "QORX\0\0\0\x1A\0\2\xF1\xF2\x81\x82\x83\x84\x91\x92\x93\x94"s + "exbody";
  CPacket packet(wire.size());
  ASSERT_TRUE(packet.WritePacket(0xF1F2, 0x81828384, 0x91929394, "body", "ex"));
  EXPECT_EQ(packet.GetBytes(), wire);
  // One byte more than the 26 that the packet can hold.
  EXPECT_FALSE(packet.WritePacket(1, 1, 1, "body!", "ex"));

  CMsgPackage package;
  size_t skipped = 0;
  ASSERT_TRUE(package.Parse(wire, &skipped));
  EXPECT_EQ(package.GetMsgId(), 0xF1F2);
  EXPECT_EQ(package.GetLinkId(), 0x81828384);
  EXPECT_EQ(package.GetSeq(), 0x91929394);
  EXPECT_EQ(package.GetExt(), "ex");
  EXPECT_EQ(package.GetBody(), "body");
}

TEST_F(PacketTest, TheParserSkipsNoiseAndWaitsForWhatMayStillBecomeAPacket) {
  const std::string good = Encode(Packet{5, 6, 7, "body"});
  // Noise is given up only as far as no header can start in it: of 25 bytes the last 19 stay,
  // since one more byte could complete a header, so 6 are skipped. A header with impossible
  // lengths is passed over, and the search goes on behind it.
  const struct {
    const char* what;
    std::string bytes;
    bool found;
    size_t skipped;
  } cases[] = {
      {"less than a header", std::string(19, 'x'), false, 0},
      {"noise", std::string(25, 'x'), false, 6},
      {"a false start", "QOR" + good, true, 3},
      {"a total above the limit", Header(0x1000001, 0).substr(0, 8) + good, true, 8},
      {"a total at the limit", Header(0x1000000, 0) + good, false, 0},
      {"an unfinished packet", "xx" + good.substr(0, 23), false, 2},
      {"an extension beyond the total", Header(25, 10) + good, true, 20},
      {"a total below a header", Header(19, 0) + good, true, 20},
      {"a total of 0", Header(0, 0) + good, true, 20},
  };
  CMsgPackage package;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t skipped = 99;
    EXPECT_EQ(package.Parse(c.bytes, &skipped), c.found);
    EXPECT_EQ(skipped, c.skipped);
    // One package serves all cases, so a failed parse must also clear what the case before it left
    // there.
    EXPECT_EQ(package.GetBody(), c.found ? "body" : "");
    EXPECT_EQ(package.GetMsgId(), c.found ? 5 : 0);
  }
}

TEST_F(PacketTest, ThePoolKeepsTwoSizesAndMakesTheRestToMeasure) {
  // The order of the rows matters. At first 0x8001 gets a packet of just that size, which is
  // destroyed after use. Then 102401, just over half of 204800, leaves a large packet in the pool,
  // and the same 0x8001 is given that one.
  const struct {
    size_t asked, given;
    int64_t pooled_afterwards;
  } cases[] = {{1, 0x8000, 1},      {0x8000, 0x8000, 1},      {0x8001, 0x8001, 1},
               {102400, 102400, 1}, {102401, 204800, 2},      {0x8001, 204800, 2},
               {204801, 204801, 2}, {0x1000000, 0x1000000, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(pool_.GetPacket(c.asked)->Capacity(), c.given);
    EXPECT_EQ(LivePackets(), c.pooled_afterwards) << c.asked;
  }
  EXPECT_EQ(pool_.GetPacket(0x1000001), nullptr);

  // One more of each size than the pool keeps, so clearing the vector has to destroy two packets.
  std::vector<PacketPtr> many;
  for (int i = 0; i < 1025; ++i) many.push_back(pool_.GetPacket(1));
  for (int i = 0; i < 129; ++i) many.push_back(pool_.GetPacket(204800));
  many.clear();
  EXPECT_EQ(LivePackets(), 1024 + 128);
}

TEST(LineBufferTest, MovesBeforeItGrowsAndDoublesUpToItsLimit) {
  const std::string bytes = Pattern(0x10000);
  const std::string_view unread = std::string_view(bytes).substr(100);
  CLineBuffer buffer;
  std::memcpy(buffer.WriteSpace(), bytes.data(), bytes.size());
  ASSERT_TRUE(buffer.CommitWrite(bytes.size()));
  EXPECT_FALSE(buffer.CommitWrite(1));
  buffer.Consume(100);

  // With 65436 bytes unread, room for 100 more is found by moving them to the front of the 65536.
  // Room for 101 needs 65537 and doubles the buffer. The last step fills the limit of 0x1000000
  // exactly, so one byte more is refused below.
  const std::pair<size_t, size_t> steps[] = {
      {100, 0x10000}, {101, 0x20000}, {0x20000, 0x40000}, {0x1000000 - unread.size(), 0x1000000}};
  for (const auto& [room, capacity] : steps) {
    ASSERT_TRUE(buffer.EnsureFree(room));
    EXPECT_GE(buffer.FreeTail(), room);
    EXPECT_EQ(buffer.Capacity(), capacity);
    EXPECT_TRUE(buffer.PeekData() == unread);
  }
  EXPECT_FALSE(buffer.EnsureFree(buffer.FreeTail() + 1));

  buffer.Reset();
  EXPECT_EQ(buffer.FreeTail(), 0x10000u);
}

}  // namespace
}  // namespace pellix::test
