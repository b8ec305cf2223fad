#include "framework/module/base_thread.h"

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "support/wait.h"

namespace pellix::test {
namespace {

class Thread : public CBaseThread {
 public:
  std::function<void()> work = [] {};
  std::atomic<int> passes{0};

 private:
  void Execute(int64_t /*now*/) override {
    work();
    ++passes;
  }
};

// One that Stop may leave running, here or on a starved machine, has to stay.
Thread& LastingThread() {
  static auto& threads = *new std::vector<Thread*>;
  return *threads.emplace_back(new Thread);
}

TEST(BaseThreadTest, RunsAtItsIntervalUntilStopped) {
  Thread& thread = LastingThread();
  EXPECT_TRUE(thread.Stop()) << "it has not started";
  thread.SetWait(1);
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(WaitUntil([&] { return thread.passes >= 3; }));
  EXPECT_TRUE(thread.Stop());
  EXPECT_TRUE(thread.Stop());
}

TEST(BaseThreadTest, ASignalOrAStopEndsThePauseAndAThreadCannotStopItself) {
  Thread& thread = LastingThread();
  thread.work = [&] {
    EXPECT_EQ(CBaseThread::Current(), &thread);
    if (thread.passes == 0) {
      EXPECT_FALSE(thread.Stop());
    }
  };
  thread.Signal();
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(WaitUntil([&] { return thread.passes == 1; }));
  thread.Signal();
  EXPECT_TRUE(WaitUntil([&] { return thread.passes == 2; }));
  EXPECT_EQ(CBaseThread::Current(), nullptr);
  EXPECT_TRUE(thread.Stop());
}

TEST(BaseThreadTest, AStuckThreadIsReportedAndLeftToFinish) {
  std::mutex obstacle;
  std::unique_lock held(obstacle);
  Thread& thread = LastingThread();
  thread.work = [&] { const std::lock_guard passing(obstacle); };
  ASSERT_TRUE(thread.Start());

  testing::internal::CaptureStdout();
  EXPECT_FALSE(thread.Stop());
  EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("m_bTermited:0"));
  EXPECT_FALSE(thread.Stop());

  held.unlock();
  EXPECT_TRUE(WaitUntil([&] { return thread.passes == 1; }));
}

}  // namespace
}  // namespace pellix::test
