// The whole runtime with its real workers.
#include <array>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "framework/harness/worker_test.h"
#include "framework/module/module_manager.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/udp_socket_handler.h"
#include "platform/clock.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/runtime/sdk_main_frame.h"
#include "sdk/session/nvr_dev_mgr.h"
#include "sdk/session/sdk_global_data_module.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

constexpr auto kLongWaitMs = static_cast<uint32_t>(kDeadline.count());

struct FakeWorker {
  FakeWorker(IDataManager& /*main_frame*/, int given_index)
      : index(given_index), init_result(made < init_results.size() ? init_results[made] : 0) {
    ++made;
  }
  int Init() { return init_result; }
  void Signal() {}
  bool Start() { return true; }
  int GetLoad() const { return load; }

  // By the order in which they are made; those beyond give 0.
  static inline std::vector<int> init_results;
  static inline size_t made = 0;

  int index;
  int init_result;
  int load = 0;
};

TEST(ThreadArrayTest, ChoosesTheFirstOfTheLeastLoaded) {
  const FreshProcess process;
  CDataManager main_frame;
  CThreadArrayMgr<FakeWorker> workers(3);
  EXPECT_EQ(workers.GetMinLoadThread(), nullptr);
  ASSERT_EQ(workers.InitThreadArray(main_frame), 3);
  EXPECT_EQ(workers.InitThreadArray(main_frame), 0);

  const std::pair<std::array<int, 3>, int> cases[] = {
      {{3, 0, 1}, 1}, {{3, 2, 2}, 1}, {{1, 1, 1}, 0}, {{5, 4, 3}, 2}, {{1, 0, 0}, 1}};
  for (const auto& [loads, chosen] : cases) {
    for (int i = 0; i < 3; ++i) workers.GetThread(i)->load = loads[i];
    EXPECT_EQ(workers.GetMinLoadThread(), workers.GetThread(chosen));
  }
}

TEST(ThreadArrayTest, AWorkerThatCanNotBeSetUpIsLeftOutAndTheOthersStart) {
  const FreshProcess process;
  CDataManager main_frame;
  const std::pair<std::vector<int>, std::vector<int>> cases[] = {
      {{0, -1, 5, 0}, {0, 1}}, {{-1, 0, 0, 0}, {0, 1, 2}}, {{-1, -1, -1, -1}, {}}};
  for (const auto& [results, indexes] : cases) {
    FakeWorker::init_results = results;
    FakeWorker::made = 0;
    CThreadArrayMgr<FakeWorker> workers(4);
    EXPECT_EQ(workers.InitThreadArray(main_frame), static_cast<int>(indexes.size()));
    EXPECT_EQ(FakeWorker::made, 4u);
    std::vector<int> started;
    for (int i = 0; workers.GetThread(i); ++i) started.push_back(workers.GetThread(i)->index);
    EXPECT_EQ(started, indexes);
  }
  FakeWorker::init_results.clear();
}

// Watches the ticks of the first worker.
class Probe : public OpenModule {
 public:
  std::atomic<int> ticks{0};
  std::atomic<bool> throw_once{false};

 private:
  int Execute(IDataManager& worker, int64_t /*now*/) override {
    if (worker.GetThreadId() != 0) return 0;
    if (throw_once.exchange(false)) throw std::runtime_error("thrown");
    ++ticks;
    return 0;
  }
};

class RuntimeTest : private FreshProcess, public testing::Test {
 protected:
  RuntimeTest() {
    g_nReqTimeOut = kLongWaitMs;
    CModuleManager::Instance().Register(probe_);
    EXPECT_EQ(frame_.Init(), 0);
    EXPECT_EQ(frame_.AfterInit(), 0);
    Registrations::Get().status.Set({CountLoss, 0, &losses_});
  }

  ~RuntimeTest() override {
    EXPECT_TRUE(frame_.StopWorkers());
    frame_.UnInit();
    for (const ClassId id : {ClassId::kConnection, ClassId::kDataLinkData}) {
      const CClassCounter::Entry& objects = *CClassCounter::Instance().Find(id);
      EXPECT_EQ(objects.constructed, objects.destroyed) << static_cast<int>(id);
    }
  }

  int Login() {
    NvrMsg::ReqClientLogin request;
    request.mutable_user_info()->set_user_name(kUser);
    request.mutable_user_info()->set_password(kPassword);
    request.set_strnvrip(recorder_.ip());
    request.set_nnvrport(recorder_.port());
    NvrMsg::AckClientLogin reply;
    int id = 0;
    EXPECT_EQ(CSdkCpp::SdkLoginAuto(request, &reply, &id), 0);
    return id;
  }

  static int Ask(int id) {
    return CSdkCpp::SdkOperateConfig(id, REQ_GET_NETWORK_NTP, nullptr, nullptr, kLongWaitMs);
  }
  static ConnectionRef ConnectionOf(int id) { return Sessions().GetConnectionByLoginID(id); }

  Probe probe_;
  CSdkMainFrame& frame_ = CSdkMainFrame::Instance();
  TestRecorder recorder_;
  std::atomic<int> losses_{0};

 private:
  static void PELLIX_CALL CountLoss(int /*code*/, int /*id*/, int /*user1*/, void* losses) {
    ++*static_cast<std::atomic<int>*>(losses);
  }
};

TEST_F(RuntimeTest, AConnectionGoesToTheWorkerThatIsNamedOrElseToAnIdleOne) {
  const auto hand_over = [&](int index, IDataManager* owner) {
    int status = 0;
    const auto connection =
        CUdpSocketHandler::Instance().DoConnect(1, kLoopback, 0, &status, owner);
    if (!frame_.AddConnectionToThread(*connection, index)) return -1;
    return connection->GetDataManager()->GetThreadId();
  };
  const std::pair<int, int> steps[] = {{-1, 0}, {0, 0}, {2, 2}, {38, 1}, {-1, 3}, {37, 37}};
  for (const auto& [index, worker] : steps) EXPECT_EQ(hand_over(index, &frame_), worker);
  EXPECT_EQ(hand_over(0, nullptr), -1);
}

// Together the tasks would take longer than a test may, if each waited for a tick.
TEST_F(RuntimeTest, ATaskWakesItsWorkerWithoutMakingItTick) {
  const ConnectionRef connection = ConnectionOf(Login());
  const int64_t start = platform::TickMs();
  const int ticks_before = probe_.ticks;
  for (int i = 0; i < 3000; ++i) {
    const RefPtr task(new CThreadEventTask(connection, NvrMsg::ReqFileTransferControl()));
    ASSERT_TRUE(connection->GetDataManager()->PostTask(task));
    ASSERT_EQ(task->WaitDone(kLongWaitMs), ERR_NO_TRANSFER_DATA);
  }
  const int ticks = probe_.ticks - ticks_before;
  EXPECT_LE(ticks, (platform::TickMs() - start) / kTickMs + 3);
}

TEST_F(RuntimeTest, AWorkerSurvivesAnExceptionInItsTick) {
  probe_.throw_once = true;
  ASSERT_TRUE(WaitUntil([&] { return !probe_.throw_once; }));
  const int ticks = probe_.ticks;
  EXPECT_TRUE(WaitUntil([&] { return probe_.ticks > ticks; }));
  EXPECT_EQ(Ask(Login()), 0);
}

TEST_F(RuntimeTest, ALoginLivesOnHeartbeatsAndIsLostWithItsLinksWhenTheyGoUnanswered) {
  const int id = Login();
  for (int beat = 0; beat < 5; ++beat) {
    platform::AdvanceClock(41000);
    recorder_.Take(REQ_HEART_BEAT);
  }
  int extra = 0;
  ASSERT_EQ(CSdkCpp::SdkGetDataLink(id, &extra), 0);
  EXPECT_EQ(losses_, 0);

  // The extra link is answered to the last, so it can only end with the login.
  recorder_.On(REQ_HEART_BEAT, [&, id](const Request& request) {
    if (request.link->id() != id) recorder_.AnswerNormally(request);
  });
  ASSERT_EQ(Ask(id), 0);
  platform::AdvanceClock(100000);
  ASSERT_EQ(Ask(extra), 0);
  platform::AdvanceClock(21000);
  EXPECT_EQ(recorder_.Take(ACK_MSG_RESULT).As<NvrMsg::AckMsg>().nresult(), 6005);
  ASSERT_TRUE(WaitUntil([] { return CConnMgr::Instance().GetAll().empty(); }));
  EXPECT_EQ(losses_, 1);
  EXPECT_EQ(Ask(id), 3001);
  EXPECT_EQ(Ask(extra), 3001);
  EXPECT_FALSE(LoginStateRegistry::Instance().Find(id));
}

TEST_F(RuntimeTest, NoLinkIsMadeWhileTheLoginsLinkIdsAreUsedUp) {
  const int id = Login();
  std::vector<LinkRef> links;
  {
    const DeviceRef device = CNvrDevMgr::Get().GetLoginDev(id);
    while (LinkRef link = device->NewDataLink(0)) links.push_back(std::move(link));
  }
  int link_id = 0;
  EXPECT_EQ(CSdkCpp::SdkGetDataLink(id, &link_id), ERR_NEW_FAILED);
  NvrMsg::ReqStartPreviewStream request;
  EXPECT_EQ(CSdkCpp::SdkStartPreviewStream(id, request, {}, &link_id, kLongWaitMs), ERR_NEW_FAILED);
  EXPECT_EQ(link_id, 0);
  EXPECT_EQ(recorder_.Received(REQ_TCP_DATA_LINK).size(), 0u);
  EXPECT_EQ(Ask(id), 0);
  CSdkCpp::SdkLogout(id);
}

TEST_F(RuntimeTest, ALogoutReturnsEverythingToItsPool) {
  const int id = Login();
  int extra = 0;
  ASSERT_EQ(CSdkCpp::SdkGetDataLink(id, &extra), 0);
  CSdkCpp::SdkLogout(id);
  EXPECT_TRUE(WaitUntil([] {
    return CConnectionObjectPool::Instance().Size() == 2 &&
           CLinkDataObjectPool::Instance().Size() == 2 && CNvrDevObjectPool::Instance().Size() == 1;
  }));
  EXPECT_EQ(losses_, 0);
}

TEST_F(RuntimeTest, AStrangersConnectionWithALoginsIdDoesNotTakeTheLoginWithIt) {
  const int id = Login();
  for (const bool reverse_link : {false, true}) {
    int status = 0;
    const auto stranger =
        CUdpSocketHandler::Instance().DoConnect(1, kLoopback, 0, &status, &frame_);
    stranger->SetLinkId(id);
    if (reverse_link) {
      stranger->SetReverseLink();
      stranger->SetLinkData(CLinkDataObjectPool::Instance().Get(id, {}));
      LinkOf(*stranger)->MarkStarted();
    }
    frame_.AddConnectionToThread(*stranger, kLeastLoadedThread);
    stranger->CloseConnection(CloseMode::kForce, CLOSE_REASON_LOGOUT);
    ASSERT_TRUE(WaitUntil([&] { return stranger->GetRefCount() == 1; }));
  }
  EXPECT_EQ(Ask(id), 0);
  EXPECT_TRUE(LoginStateRegistry::Instance().Find(id));
  EXPECT_EQ(losses_, 0);
}

TEST_F(RuntimeTest, APeersFailedRequestIsNotAnsweredByDefault) {
  const int id = Login();
  RaiseEvent(EVENT_COMMON_ERROR, {42, ConnectionOf(id).get(), 6021});
  ASSERT_EQ(Ask(id), 0);
  EXPECT_TRUE(recorder_.Received(ACK_MSG_RESULT).empty());
}

}  // namespace
}  // namespace pellix::test
