// The heartbeat and the cleaner: the two modules that run by the clock.
#include "NvrMsg.pb.h"
#include "framework/harness/worker_test.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/connection_object_pool.h"
#include "framework/services/data_cleaner_module.h"
#include "framework/services/heart_beat_module.h"
#include "protocol/message_ids.h"

namespace pellix::test {
namespace {

constexpr int64_t kEndOf32Bits = int64_t{1} << 32;

// The parameter moves the start to a minute before 32 bits of milliseconds run out.
class HeartBeatTest : public WorkerTest, public testing::WithParamInterface<bool> {
 protected:
  HeartBeatTest() {
    // The distance to the next multiple of 2^32 milliseconds, at most one whole round.
    const int64_t to_the_end = kEndOf32Bits - worker_.GetCurTime() % kEndOf32Bits;
    // The extra round keeps the step positive even when less than a minute is left. The tests then
    // run across the multiple, where times cut to 32 bits would start again at 0.
    if (GetParam()) worker_.Advance(kEndOf32Bits + to_the_end - 60000);
    StartModules({&CHeartBeatModule::Instance()});
  }

  void PassSeconds(int seconds) {
    while (seconds-- > 0) worker_.Advance(1000);
  }

  // Has to stay ahead of the two references below, which are bound into it.
  const Link link_ = ConnectTcp();
  CConnection& connection_ = *link_.connection;
  std::vector<Packet>& received_ = link_.peer.received;
};

INSTANTIATE_TEST_SUITE_P(, HeartBeatTest, testing::Bool());

TEST_P(HeartBeatTest, OnlyTheSendingSideSendsAndEvery30To40Seconds) {
  const Link watching = ConnectTcp(), unarmed = ConnectTcp();
  CHeartBeatModule::AddHeartBeatSocket(connection_, /*send=*/true);
  CHeartBeatModule::AddHeartBeatSocket(*watching.connection, /*send=*/false);
  for (int beat = 0; beat < 4; ++beat) {
    int seconds = 0;
    // Goes second by second so that the count tells when the beat came. If none comes, the loop
    // ends at 41, outside the accepted range.
    for (received_.clear(); received_.empty() && seconds <= 40; ++seconds) {
      PassSeconds(1);
      Settle(link_);
    }
    EXPECT_TRUE(seconds >= 30 && seconds <= 40) << seconds;
    EXPECT_EQ(Encode(received_.at(0)), Encode(Packet{10, connection_.GetLinkId(), 1}));
  }
  for (const Link& silent : {watching, unarmed}) {
    Settle(silent);
    EXPECT_TRUE(silent.peer.received.empty());
  }
}

TEST_P(HeartBeatTest, HeartbeatsKeepALinkAndSilenceEndsItWithOneNotice) {
  connection_.SetTimeoutEventFlag(true);
  CHeartBeatModule::AddHeartBeatSocket(connection_, /*send=*/false);
  for (const int msg_id : {ACK_HEART_BEAT, REQ_HEART_BEAT}) {
    // One second short of the limit of 120. Either kind of heartbeat starts the count again, so
    // the link outlives 238 seconds in all.
    PassSeconds(119);
    link_.peer.Send({msg_id, 0, 57});
    Settle(link_);
  }
  PassSeconds(119);
  Settle(link_);
  PassSeconds(1);
  ASSERT_TRUE(RunUntil([&] { return link_.peer.closed; }));

  NvrMsg::AckMsg notice;
  notice.set_nresult(6005);
  const uint32_t link_id = connection_.GetLinkId();
  // The acknowledgement gets no reply, the request gets one with its own sequence number 57, and
  // the notice comes last, before the close.
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(Encode(received_[0]), Encode(Packet{11, link_id, 57}));
  EXPECT_EQ(Encode(received_[1]), Encode(Packet{1, link_id, 1, notice.SerializeAsString()}));
}

class CleanerTest : public WorkerTest {
 protected:
  // Leaves a hundred more connections in the pool, with their hold over.
  void Litter() {
    for (int i = 0; i < 100; ++i) pool_.ReleaseConnection(std::make_unique<CConnection>());
    // Moves the clock without running the worker, so the cleaner gets no turn in between and the
    // hundred are still there.
    platform::AdvanceClock(10000);
  }

  CConnectionObjectPool& pool_ = CConnectionObjectPool::Instance();
};

TEST_F(CleanerTest, TrimsThePoolEveryFiveSecondsAndOnDemand) {
  StartModules({&CDataCleanerModule::Instance()});
  const Link link = ConnectTcp();
  worker_.Tick();
  Litter();
  // Exactly five seconds are not enough; one millisecond more trims the pool down to the 16 it
  // keeps.
  worker_.Advance(5000);
  EXPECT_EQ(pool_.Size(), 100u);
  worker_.Advance(1);
  EXPECT_EQ(pool_.Size(), 16u);

  Litter();
  // Trims at once, with no time passing in the worker.
  RaiseEvent(EVENT_DATA_CLEAN, {link.connection->GetFd(), link.connection.get()});
  EXPECT_EQ(pool_.Size(), 16u);
}

}  // namespace
}  // namespace pellix::test
