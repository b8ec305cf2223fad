// What only Linux can get wrong: signals, descriptors and special files.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "loopback.h"
#include "platform/clock.h"
#include "platform/crash_handler.h"
#include "platform/file.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace pellix::platform {
namespace {

using PosixTest = LoopbackTest;

void Ignore(int /*signal*/) {}

auto HandlerOf(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

TEST_F(PosixTest, SignalsNeitherCutAWaitShortNorRestartIt) {
  constexpr int kTimeoutMs = 300;
  const auto previous = std::signal(SIGUSR1, Ignore);
  const Socket silent = Bound(Socket::OpenUdp());
  std::atomic<bool> done = false;
  std::thread waiter([&] {
    PollEntry entry{silent.fd()};
    const int64_t start = TickMs();
    EXPECT_EQ(PollOne(entry, kTimeoutMs), 0);
    EXPECT_GE(TickMs() - start, kTimeoutMs);
    done = true;
  });
  EXPECT_TRUE(test::WaitUntil([&] {
    pthread_kill(waiter.native_handle(), SIGUSR1);
    return done.load();
  }));
  waiter.join();
  std::signal(SIGUSR1, previous);
}

TEST_F(PosixTest, PollsDescriptorsBeyondTheReachOfSelect) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  Socket high(fcntl(Bound(Socket::OpenUdp()).fd(), F_DUPFD, FD_SETSIZE));
  ASSERT_TRUE(high);
  high.SendTo("x", 1, AddressOf(high));
  EXPECT_TRUE(BecomesReadable(high));
}

TEST_F(PosixTest, ChildProcessesInheritNoSocket) {
  const auto [client, server] = ConnectedPair();
  EXPECT_EQ(fcntl(client.fd(), F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(fcntl(server.fd(), F_GETFD), FD_CLOEXEC);
}

TEST_F(PosixTest, FilesRefusePipesAndDoNotWriteThroughLinks) {
  const test::TempFolder folder;
  const std::string pipe = folder.PathOf("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), S_IRWXU), 0);
  EXPECT_FALSE(File::Open(pipe, File::Mode::kRead));
  EXPECT_FALSE(File::Open(pipe, File::Mode::kAppendOrCreate));

  const std::string link = folder.PathOf("link");
  std::filesystem::create_symlink("target", link);
  EXPECT_TRUE(IsSymbolicLink(link));
  EXPECT_FALSE(File::Open(link, File::Mode::kCreateNew));
  folder.Write("target", "x");
  EXPECT_FALSE(File::Open(link, File::Mode::kAppendExisting));
  EXPECT_TRUE(File::Open(link, File::Mode::kRead));
}

TEST_F(PosixTest, BlocksTheApplicationsSignalsButNotFaults) {
  std::thread([] {
    BlockAsyncSignals();
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    for (const int signal : {SIGINT, SIGTERM, SIGCHLD}) EXPECT_TRUE(sigismember(&blocked, signal));
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS}) EXPECT_FALSE(sigismember(&blocked, signal));
  }).join();
}

TEST_F(PosixTest, RemovingTheCrashHandlerFromAnotherThreadLeavesNoTrace) {
  const auto original_segv = HandlerOf(SIGSEGV);
  const auto original_trap = HandlerOf(SIGTRAP);
  stack_t original_stack{};
  sigaltstack(nullptr, &original_stack);

  EXPECT_EQ(InstallCrashHandler(), 0);
  EXPECT_NE(HandlerOf(SIGSEGV), original_segv);
  std::signal(SIGTRAP, Ignore);
  std::thread(RemoveCrashHandler).join();

  EXPECT_EQ(HandlerOf(SIGSEGV), original_segv);
  EXPECT_EQ(std::signal(SIGTRAP, original_trap), &Ignore);
  stack_t stack{};
  sigaltstack(nullptr, &stack);
  EXPECT_EQ(stack.ss_sp, original_stack.ss_sp);
}

}  // namespace
}  // namespace pellix::platform
