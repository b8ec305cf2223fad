#include <atomic>
#include <thread>

#include "framework/harness/worker_test.h"
#include "framework/net/connection_object_pool.h"
#include "platform/clock.h"

namespace pellix::test {
namespace {

// So long that the time a test itself takes does not count.
constexpr int64_t kHourMs = 3600000;

class NumberPool : public TLockedTimeObjectPool<int> {
 public:
  NumberPool() : TLockedTimeObjectPool(10 * kHourMs) {}
  // A new object is 0.
  void Release(int first, int last) {
    for (int number = first; number <= last; ++number) FreeObject(std::make_unique<int>(number));
  }
};

TEST(TimePoolTest, HoldsAnObjectBackUnlessAHundredAreWaiting) {
  NumberPool pool;
  pool.Release(1, 1);
  platform::AdvanceClock(9 * kHourMs);
  pool.Release(2, 2);
  EXPECT_EQ(*pool.GetObject(), 0);
  platform::AdvanceClock(kHourMs);
  EXPECT_EQ(*pool.GetObject(), 1);

  pool.Release(3, 100);
  EXPECT_EQ(*pool.GetObject(), 0);
  pool.Release(101, 101);
  EXPECT_EQ(*pool.GetObject(), 2);
  EXPECT_EQ(*pool.GetObject(), 0);
}

TEST(TimePoolTest, TrimmingDropsTheOldestIdleObjectsAndNoneThatIsHeld) {
  NumberPool pool;
  pool.Release(1, 95);
  platform::AdvanceClock(10 * kHourMs);
  pool.Release(96, 100);
  pool.Trim(16);
  EXPECT_EQ(pool.Size(), 16u + 5);
  EXPECT_EQ(*pool.GetObject(), 80);
}

struct Counted : CRefObjID<int> {
  explicit Counted(int id) { SetId(id); }
  void OnRelease() override { ++releases; }
  std::atomic<int> releases{0};
};

using RegistryTest = WorkerTest;

TEST_F(RegistryTest, OnlyAnEntrysOwnObjectRemovesItAndOnlyOnce) {
  Counted old(7), current(7);
  IRefObjectMgr<int, Counted> registry;
  registry.AddPoint(RefPtr(&old));
  registry.AddPoint(RefPtr(&current));
  registry.RealsePoint(old);
  {
    const RefPtr<Counted> found = registry.GetPoint(7);
    EXPECT_EQ(found.get(), &current);
    registry.RealsePoint(current);
    registry.RealsePoint(current);
    EXPECT_FALSE(registry.GetPoint(7));
    EXPECT_EQ(current.releases, 0);
  }
  EXPECT_EQ(old.releases, 1);
  EXPECT_EQ(current.releases, 1);
}

TEST_F(RegistryTest, ALookupThatRacesWithTheLastReleaseRevivesNothing) {
  std::list<Counted> objects;
  IRefObjectMgr<int, Counted> registry;
  std::atomic<bool> done{false};
  std::thread looker([&] {
    while (!done) registry.GetPoint(7);
  });
  for (int i = 0; i < 20000; ++i) {
    registry.AddPoint(RefPtr(&objects.emplace_back(7)));
    registry.RealsePoint(objects.back());
  }
  done = true;
  looker.join();
  for (const Counted& object : objects) ASSERT_EQ(object.releases, 1);
}

TEST_F(RegistryTest, AClosedConnectionComesBackAfterItsHoldWithNothingOfItsPast) {
  Link link = ConnectTcp();
  CConnection* const used = link.connection.get();
  EXPECT_EQ(CConnMgr::Instance().GetPoint(used->GetFd()).get(), used);
  link.peer.SendBytes(Encode(Packet{kTestMsg, 0, 0, Pattern(500000)}).substr(0, 400000));
  ASSERT_TRUE(RunUntil([&] { return used->GetRecvBuffer().DataLen() == 400000; }));
  Congest(link);
  used->SetAliveTimeout(1000);
  used->SetHeartBeatTime(0);
  used->SetHeartBeatSend(true);
  used->SetTimeoutEventFlag(true);
  used->SetReverseLink();
  used->SetDeliveryMode(1);
  used->CloseConnection(CloseMode::kForce, CLOSE_REASON_LOGOUT);
  worker_.Tick();
  used->SetDrainFlag(true);

  CConnectionObjectPool& pool = CConnectionObjectPool::Instance();
  EXPECT_EQ(pool.Size(), 0u);
  link.connection = nullptr;
  EXPECT_EQ(pool.Size(), 1u);
  worker_.Advance(10000);

  const Link again = ConnectUdp();
  ASSERT_EQ(again.connection.get(), used);
  EXPECT_EQ(used->GetSeq(), 0u);
  EXPECT_EQ(used->GetAliveDeadline(), 0);
  EXPECT_EQ(used->GetRecvBuffer().Capacity(), CLineBuffer::kInitialCapacity);
  EXPECT_FALSE(used->CheckHeartBeat() || used->GetTimeoutEventFlag() || used->IsReverseLink() ||
               used->TakeDrainFlag());
  Settle(again);
  EXPECT_TRUE(again.peer.received.empty());
}

}  // namespace
}  // namespace pellix::test
