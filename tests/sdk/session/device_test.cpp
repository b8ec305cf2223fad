// Logins and their links: ids, deadlines, and what the pools hand out again.
#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include "framework/harness/worker_test.h"
#include "framework/module/base_thread.h"
#include "platform/clock.h"
#include "sdk/session/nvr_dev_mgr.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

class DeviceTest : private FreshProcess, public testing::Test {
 protected:
  DeviceRef Login(const std::string& user) {
    return devices_.NewLoginDev({kLoopback, 1, {user, "password of " + user}}).device;
  }

  CNvrDevMgr devices_;
};

TEST_F(DeviceTest, LoginIdsRunToTheirLimitAndThenRoundThoseInUse) {
  Login("first");
  devices_.RealsePoint(*Login("gone"));
  Login("third");
  for (uint32_t id = 4; id <= 0xD952; ++id) {
    const DeviceRef device = Login("passing");
    ASSERT_EQ(device->GetId(), id);
  }
  EXPECT_EQ(Login("a")->GetId(), 2u);
  EXPECT_EQ(Login("b")->GetId(), 4u);
}

TEST_F(DeviceTest, OnlyTheWholeKeyReplacesALogin) {
  const DeviceKey key{kLoopback, 1, {"user", "password"}};
  const DeviceRef first = devices_.NewLoginDev(key).device;
  const DeviceKey others[] = {{"127.0.0.2", 1, key.credentials},
                              {kLoopback, 2, key.credentials},
                              {kLoopback, 1, {"other", "password"}},
                              {kLoopback, 1, {"user", std::string("password\0x", 10)}}};
  for (const DeviceKey& other : others) EXPECT_FALSE(devices_.NewLoginDev(other).replaced);

  EXPECT_EQ(devices_.NewLoginDev(key).replaced.get(), first.get());
  EXPECT_FALSE(devices_.GetLoginDev(first->GetId()));
}

TEST_F(DeviceTest, LinkIdsCountInFrontOfTheLoginIdRoundThoseInUseAndTheSearchs) {
  constexpr uint32_t kLoginId = 0xAAAA;
  const DeviceRef device(CNvrDevObjectPool::Instance().GetObject().release());
  device->Init(kLoginId, {});
  EXPECT_EQ(device->NewDataLink(0)->GetId(), 0x0001AAAAu);
  for (uint32_t counter = 2; counter <= 0xFFFA; ++counter) {
    if ((counter << 16 | kLoginId) == kSearchLinkId) continue;
    const LinkRef link = device->NewDataLink(0);
    ASSERT_EQ(link->GetId(), counter << 16 | kLoginId);
    device->RemoveDataLink(*link);
  }
  EXPECT_EQ(device->NewDataLink(0)->GetId(), 0x0002AAAAu);
  EXPECT_LE(CLinkDataObjectPool::Instance().Size(), 150u);
}

TEST_F(DeviceTest, NoFurtherLinkIsMadeWhileTheIdsAreUsedUpOrOnceTheLoginHasEnded) {
  const DeviceRef device = Login("user");
  std::vector<LinkRef> links;
  int error = 0;
  while (LinkRef link = device->NewDataLink(0, &error)) links.push_back(std::move(link));
  EXPECT_EQ(error, ERR_NEW_FAILED);
  EXPECT_EQ(links.size(), 0xFFF9u);

  device->RemoveDataLink(*links.back());
  EXPECT_TRUE(device->NewDataLink(0, &error));
  device->EndDataLinks();
  EXPECT_FALSE(device->NewDataLink(0, &error));
  EXPECT_EQ(error, ERR_NO_CONNECTION);
}

TEST_F(DeviceTest, ALinkHasEightSecondsOrItsCallersWaitUntilItHasStarted) {
  const DeviceRef device = Login("user");
  for (const auto& [wait, span] : {std::pair(5000u, 8000), std::pair(40000u, 40000)}) {
    const int64_t before = platform::TickMs();
    const LinkRef link = device->NewDataLink(wait);
    EXPECT_GE(link->GetDeadline(), before + span);
    EXPECT_LE(link->GetDeadline(), platform::TickMs() + span);
    platform::AdvanceClock(span);
    EXPECT_TRUE(link->IsTimeOut());
  }

  const LinkRef link = device->NewDataLink(0);
  link->MarkStarted();
  platform::AdvanceClock(1000000);
  EXPECT_FALSE(link->IsTimeOut());

  ScopedRequest request(link->slot(), {}, 1);
  device->RemoveDataLink(*link);
  EXPECT_FALSE(link->slot().IsOpen());
  EXPECT_EQ(request.Wait(0), 6002);
  EXPECT_TRUE(link->IsTimeOut());
  EXPECT_FALSE(device->FindLink(link->GetId()));
}

TEST_F(DeviceTest, APooledDeviceInheritsNothing) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended);
    DeviceRef device = Login("earlier");
    const CNvrDev* const used = device.get();
    device->SetLoginReply(LoginAck().login_info());
    device->SetAlarmSubscribed(true);
    device->command_link().End();
    const uint32_t old_link = device->NewDataLink(0)->GetId();
    ASSERT_TRUE(device->HasRight({0, 0}));
    if (ended) device->TakeAllDataLinks();
    devices_.RealsePoint(*device);
    device = nullptr;
    platform::AdvanceClock(70000);

    device = Login(ended ? "later" : "next");
    ASSERT_EQ(device.get(), used);
    NvrMsg::LoginInfo user;
    device->FillLoginInfo(user);
    EXPECT_FALSE(user.has_login_key());
    EXPECT_EQ(user.password(), "password of " + user.user_name());
    EXPECT_TRUE(device->command_link().MatchesLogin(user));
    EXPECT_FALSE(device->command_link().IsTimeOut());
    EXPECT_FALSE(device->HasRight({0, 0}));
    EXPECT_FALSE(device->IsAlarmSubscribed());
    EXPECT_FALSE(device->FindLink(old_link));
    EXPECT_EQ(device->NewDataLink(0)->GetId(), 0x10000 | device->GetId());
  }
}

TEST_F(DeviceTest, PooledLinkDataWaitsSeventySecondsAndInheritsNothing) {
  CLinkDataObjectPool& pool = CLinkDataObjectPool::Instance();
  LinkRef link = pool.Get(1, Credentials{});
  const CDataLinkData* const used = link.get();
  LinkCallbacks callbacks;
  callbacks.user_data = &pool;
  link->gate().Set(callbacks);
  link->StoreRequest(2, "request");
  link->slot().BeginRequest({}, 5);
  link->MarkStarted();
  link->SetDeadline(1);
  link->SetServerLinkId(7);
  link->recv_bytes() = 9;
  link->NextTalkSeq();
  link->SetTransferState(TransferState::kComplete);
  link->SetProgress(kFullProgress);
  link->End();
  link = nullptr;

  platform::AdvanceClock(20000);
  const LinkRef other = pool.Get(2, {});
  EXPECT_NE(other.get(), used);
  platform::AdvanceClock(50000);
  link = pool.Get(3, {});
  ASSERT_EQ(link.get(), used);

  const CallbackGate::Pass pass(link->gate());
  EXPECT_TRUE(pass && !pass->user_data);
  EXPECT_FALSE(link->MatchesLogin({}));
  EXPECT_FALSE(link->slot().IsOpen() || link->IsStarted() || link->IsTimeOut());
  EXPECT_EQ(link->GetStoredMsgId(), 0);
  EXPECT_EQ(link->GetStoredBody(), "");
  EXPECT_EQ(link->GetServerLinkId(), 0);
  EXPECT_EQ(link->recv_bytes(), 0u);
  EXPECT_EQ(link->NextTalkSeq(), 1u);
  EXPECT_EQ(link->GetTransferState(), TransferState::kIdle);
  EXPECT_EQ(link->GetProgress(), 0);
}

// Asks for the lock on a worker of its own when told to, and gives it back at once.
class LockWorker final : public CDataManager, public CBaseThread {
 public:
  explicit LockWorker(DeviceLock& lock) : lock_(lock) {
    SetWait(1);
    EXPECT_TRUE(Start());
  }
  ~LockWorker() override { EXPECT_TRUE(Stop()); }

  int GetThreadId() const override { return 1; }
  bool IsOwnThread() const override { return CBaseThread::Current() == this; }

  // Once. Whether the worker got its turn.
  std::future<bool> Try() {
    std::future<bool> got = got_.get_future();
    asked_ = true;
    return got;
  }

 private:
  // Longer than a test may wait, so that only a refusal can end it in time.
  static constexpr auto kWaitMs = static_cast<uint32_t>(2 * kDeadline.count());

  void Execute(int64_t /*now*/) override {
    if (!asked_.exchange(false)) return;
    const DeviceLock::Guard turn(lock_, kWaitMs);
    got_.set_value(static_cast<bool>(turn));
  }

  DeviceLock& lock_;
  std::atomic<bool> asked_{false};
  std::promise<bool> got_;
};

bool IsWaiting(const std::future<bool>& turn) {
  return turn.wait_for(std::chrono::milliseconds(150)) == std::future_status::timeout;
}

bool IsRefused(std::future<bool>& turn) {
  return turn.wait_for(kDeadline) == std::future_status::ready && !turn.get();
}

TEST(DeviceLockTest, AWorkerWaitsOnlyForAHolderWhoseAnswerIsNotItsToRead) {
  const FreshProcess process;
  DeviceLock lock;
  CDataManager elsewhere;
  LockWorker patient(lock);
  LockWorker needed(lock);
  LockWorker any(lock);
  {
    std::optional<DeviceLock::Guard> held(std::in_place, lock, std::nullopt, &elsewhere);
    std::future<bool> waits = patient.Try();
    std::future<bool> gives_up = needed.Try();
    EXPECT_TRUE(IsWaiting(waits) && IsWaiting(gives_up));
    // As the holder turns to a link that this worker reads.
    lock.SetReader(&needed);
    EXPECT_TRUE(IsRefused(gives_up));
    EXPECT_TRUE(IsWaiting(waits));
    held.reset();
    EXPECT_TRUE(waits.get());
  }
  const DeviceLock::Guard held_for_a_new_link(lock);
  std::future<bool> refused = any.Try();
  EXPECT_TRUE(IsRefused(refused));
}

TEST(DeviceLockTest, AWaiterThatGivesUpIsNotHandedTheLock) {
  DeviceLock lock;
  {
    const DeviceLock::Guard held(lock);
    EXPECT_FALSE(DeviceLock::Guard(lock, 1));
  }
  EXPECT_TRUE(DeviceLock::Guard(lock, 0));
}

}  // namespace
}  // namespace pellix::test
