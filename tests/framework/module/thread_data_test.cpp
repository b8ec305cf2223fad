// What a worker owns: module data, tasks and counters.
#include <gmock/gmock.h>

#include <future>
#include <memory>

#include "NvrMsg.pb.h"
#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "support/wait.h"

namespace pellix::test {
namespace {

using testing::ElementsAre;

constexpr ModDataKind kKind = ModDataKind::kFileTransfer;

struct Timer : CBaseThreadModData {
  Timer(int64_t interval, std::function<void(Timer&, int64_t)> on_time_out)
      : CBaseThreadModData(interval), run(std::move(on_time_out)) {}
  void OnTimeOut(IDataManager&, int64_t now) override { run(*this, now); }

  const std::function<void(Timer&, int64_t)> run;
  const std::shared_ptr<int> life = std::make_shared<int>();
};

class ThreadDataTest : public WorkerTest {
 protected:
  // The result expires with the data.
  std::weak_ptr<int> Add(
      int fd, int64_t interval = 0,
      std::function<void(Timer&, int64_t)> run = [](Timer&, int64_t) {}) {
    auto timer = std::make_unique<Timer>(interval, std::move(run));
    const std::weak_ptr<int> life = timer->life;
    worker_.AddModData(kKind, fd, std::move(timer));
    return life;
  }
  void RunTimers(int64_t now) { worker_.GetThreadModDataMgr(kKind).Execute(worker_, now); }

  RefPtr<CThreadEventTask> Post(IConnection& connection, int number) {
    NvrMsg::AckMsg payload;
    payload.set_nresult(number);
    const RefPtr task(new CThreadEventTask(RefPtr(&connection), payload));
    worker_.PostTask(task);
    return task;
  }

  OpenModule module_;
};

TEST_F(ThreadDataTest, DataEndsWhenItIsReplacedOrRemovedButNotWhenDetached) {
  EXPECT_FALSE(worker_.AddModData(kKind, 1, nullptr));
  const auto replaced = Add(1), removed = Add(1), detached = Add(2), last = Add(3);
  EXPECT_TRUE(replaced.expired());
  EXPECT_EQ(worker_.GetModData(ModDataKind::kReorder, 1), nullptr);

  worker_.RemoveAllModData(1);
  EXPECT_TRUE(removed.expired());
  EXPECT_FALSE(worker_.RemoveModData(kKind, 1));
  EXPECT_FALSE(last.expired());

  const auto kept = worker_.GetThreadModDataMgr(kKind).Detach(2);
  worker_.UnInit();
  EXPECT_FALSE(detached.expired());
  EXPECT_TRUE(last.expired());
}

TEST_F(ThreadDataTest, ATimerRunsWhenDueAndMayChooseItsNextTime) {
  std::vector<int64_t> runs;
  Add(1, 100, [&](Timer& timer, int64_t now) {
    runs.push_back(now);
    if (runs.size() == 2) timer.SetNextTime(500);
  });
  for (const int64_t now : {10, 109, 110, 210, 499, 500}) RunTimers(now);
  EXPECT_THAT(runs, ElementsAre(10, 110, 500));
}

TEST_F(ThreadDataTest, DataThatRemovesItselfOutlivesItsOwnCall) {
  std::vector<int> ran;
  const auto note = [&](Timer& timer, int64_t) { ran.push_back(timer.GetFd()); };
  std::weak_ptr<int> life;
  life = Add(1, 0, [&](Timer& timer, int64_t now) {
    worker_.RemoveAllModData(1);
    worker_.RemoveAllModData(2);
    EXPECT_EQ(worker_.GetModData(kKind, 1), nullptr);
    EXPECT_FALSE(life.expired());
    note(timer, now);
  });
  Add(2, 0, note);
  Add(3, 0, note);

  RunTimers(1);
  EXPECT_TRUE(life.expired());
  EXPECT_THAT(ran, ElementsAre(1, 3));
}

TEST_F(ThreadDataTest, TasksRunInOrderOnTheWorkerAlsoAfterTheirPosterHasLeft) {
  const Link link = ConnectTcp();
  std::vector<int> numbers;
  module_.HandleEvent(EVENT_THREAD_TASK, [&](const Event& event) {
    auto& task = *static_cast<CThreadEventTask*>(event.object);
    EXPECT_EQ(event.connection, link.connection.get());
    numbers.push_back(static_cast<const NvrMsg::AckMsg&>(task.payload()).nresult());
    task.Complete(numbers.back());
    return 0;
  });
  const int references = link.connection->GetRefCount();

  EXPECT_EQ(Post(*link.connection, 1)->WaitDone(0), 6002);
  EXPECT_EQ(Post(*link.connection, 2)->WaitDone(1), 6002);
  auto waiting = std::async(std::launch::async, [&] {
    return Post(*link.connection, 0)->WaitDone(static_cast<uint32_t>(kDeadline.count()));
  });
  ASSERT_TRUE(RunUntil([&] { return numbers.size() == 3; }));
  EXPECT_EQ(waiting.get(), 0);
  EXPECT_THAT(numbers, ElementsAre(1, 2, 0));
  EXPECT_EQ(link.connection->GetRefCount(), references);
}

TEST_F(ThreadDataTest, CountersIgnoreBadIndexesAndOnlyTheGlobalOnesGoDown) {
  IThreadCounter& global = CGlobalCounter::Instance();
  IThreadCounter& local = worker_.GetThreadCounter();
  for (IThreadCounter* counter : {&global, &local}) {
    counter->SetCount(37, 5);
    EXPECT_EQ(counter->AddCount(37, 1), 0);
    EXPECT_EQ(counter->GetCount(37), 0);
    counter->SetCount(1, 10);
    counter->AddCount(1, -5);
  }
  EXPECT_EQ(global.AddCount(1, 1), 5);
  EXPECT_EQ(local.AddCount(1, 1), 11);
}

TEST_F(ThreadDataTest, TheCounterLineNamesWhatIsNotZero) {
  const LogCapture log;
  CGlobalCounter& global = CGlobalCounter::Instance();
  global.SetCount(34, 1);
  global.LogAllCounterInfo();
  EXPECT_EQ(log.Count(""), 0u);

  Count(kTcpCloseCnt, (int64_t{1} << 32) + 7);
  Count(kUdpRecvCnt);
  Count(kLostPackDataCnt, 2);
  global.LogAllCounterInfo();
  EXPECT_EQ(log.Count(")>:=================log counter info=================\r\n"
                      "tcpCloseCnt=7,=1,LostPackDataCnt=2\r\n"),
            1u);
}

}  // namespace
}  // namespace pellix::test
