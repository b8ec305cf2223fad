#include "platform/poller.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <thread>
#include <vector>

#include "loopback.h"
#include "platform/clock.h"

namespace pellix::platform {
namespace {

// Outlasts the test's own time limit: only an event or a wake-up ends such a wait.
constexpr int kForeverMs = 3'600'000;

class PollerTest : public LoopbackTest {
 protected:
  void SetUp() override { ASSERT_TRUE(poller_.Open()); }

  Poller poller_;
};

TEST_F(PollerTest, ReportsExactlyTheReadySocketsOfMany) {
  constexpr int kSockets = 200;
  constexpr int kEvery = 3;
  std::vector<Socket> sockets;
  std::vector<PollEntry> entries;
  for (int i = 0; i < kSockets; ++i) {
    sockets.push_back(Bound(Socket::OpenUdp()));
    entries.insert(entries.begin(), PollEntry{sockets.back().fd()});
  }
  EXPECT_EQ(poller_.Wait(entries, 0), 0);

  int expected = 0;
  for (int i = 0; i < kSockets; i += kEvery, ++expected) {
    Socket& socket = sockets[kSockets - 1 - i];
    socket.SendTo("x", 1, AddressOf(socket));
  }
  entries[1].want_write = true;
  ASSERT_TRUE(test::WaitUntil([&] { return poller_.Wait(entries, 0) == expected + 1; }));
  for (int i = 0; i < kSockets; ++i) {
    EXPECT_EQ(entries[i].readable, i % kEvery == 0) << i;
    EXPECT_EQ(entries[i].writable, i == 1) << i;
    EXPECT_FALSE(entries[i].failed) << i;
  }
}

TEST_F(PollerTest, TellsACompletedConnectFromARefusedOne) {
  const Socket listening = Listener();
  const Socket refusing = Bound(Socket::OpenTcp());
  for (const Socket* target : {&listening, &refusing}) {
    Socket client = Bound(Socket::OpenTcp());
    if (client.Connect(AddressOf(*target)) == ConnectStatus::kFailed) {
      EXPECT_EQ(target, &refusing);
      continue;
    }
    std::vector<PollEntry> entries = {{client.fd(), /*want_write=*/false, /*connecting=*/true}};
    ASSERT_EQ(poller_.Wait(entries, kDeadlineMs), 1);
    EXPECT_EQ(entries[0].writable, target == &listening);
    EXPECT_EQ(entries[0].failed, target == &refusing);
    // The next client is likely to get the same number.
    poller_.Forget(client.fd());
  }
}

TEST_F(PollerTest, AResetShowsAsReadable) {
  auto [client, server] = ConnectedPair();
  client.Send("unread", 1);
  ASSERT_TRUE(BecomesReadable(server));
  server = Socket();

  std::vector<PollEntry> entries = {{client.fd()}};
  ASSERT_EQ(poller_.Wait(entries, kDeadlineMs), 1);
  EXPECT_TRUE(entries[0].readable);
  EXPECT_FALSE(entries[0].failed);
}

TEST_F(PollerTest, SinglesOutAnInvalidSocket) {
  const Socket good = Bound(Socket::OpenUdp());
  const int closed = Socket::OpenUdp().fd();
  std::vector<PollEntry> entries = {{closed}, {good.fd()}, {kNoSocket}};
  ASSERT_EQ(poller_.Wait(entries, kDeadlineMs), 2);
  EXPECT_TRUE(entries[0].failed);
  EXPECT_FALSE(entries[1].failed);
  EXPECT_TRUE(entries[2].failed);
}

// A drained socket sits out a wait while it still has data, and a number is forgotten whenever it
// may have changed hands, also while its socket stays open.
TEST_F(PollerTest, ASocketLeftOutOfAWaitNeitherEndsItNorIsLost) {
  const Socket quiet = Bound(Socket::OpenUdp());
  Socket busy = Bound(Socket::OpenUdp());
  std::vector<PollEntry> both = {{quiet.fd()}, {busy.fd()}};
  ASSERT_EQ(poller_.Wait(both, 0), 0);
  busy.SendTo("x", 1, AddressOf(busy));
  ASSERT_EQ(poller_.Wait(both, kDeadlineMs), 1);

  constexpr int kQuietMs = 100;
  std::vector<PollEntry> one = {{quiet.fd()}};
  for (int round = 0; round < 2; ++round) {
    const int64_t start = TickMs();
    EXPECT_EQ(poller_.Wait(one, kQuietMs), 0) << round;
    EXPECT_GE(TickMs() - start, kQuietMs / 2) << round;
  }
  poller_.Forget(busy.fd());
  ASSERT_EQ(poller_.Wait(both, kDeadlineMs), 1);
  EXPECT_FALSE(both[0].readable);
  EXPECT_TRUE(both[1].readable);
  EXPECT_FALSE(both[1].failed);
}

#ifndef _WIN32
// A socket that a child process still holds keeps its registration after the parent closes it, and
// its events come under the number that a new socket now has.
TEST_F(PollerTest, ANumberPassesToANewSocketEvenWhileAChildHoldsTheOldOne) {
  auto [client, server] = ConnectedPair();
  const int number = client.fd();
  std::vector<PollEntry> entries = {{number}};
  ASSERT_EQ(poller_.Wait(entries, 0), 0);
  // Ready, while the registration is still armed: no wait of the poller has seen it.
  server.Send("x", 1);
  ASSERT_TRUE(BecomesReadable(client));

  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  client = Socket();
  const Socket opened = Bound(Socket::OpenUdp());
  ASSERT_EQ(dup2(opened.fd(), number), number);
  Socket successor(number);
  poller_.Forget(number);

  constexpr int kQuietMs = 100;
  for (int round = 0; round < 2; ++round) {
    const int64_t start = TickMs();
    EXPECT_EQ(poller_.Wait(entries, kQuietMs), 0) << round;
    EXPECT_FALSE(entries[0].readable) << round;
    // The old socket stays readable; its events must not end the waits early for ever.
    if (round == 1) {
      EXPECT_GE(TickMs() - start, kQuietMs / 2);
    }
  }
  successor.SendTo("y", 1, AddressOf(successor));
  ASSERT_EQ(poller_.Wait(entries, kDeadlineMs), 1);
  EXPECT_TRUE(entries[0].readable);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}
#endif

TEST_F(PollerTest, WakesAreNeitherLostNorKept) {
  constexpr int kRounds = 200;
  std::vector<PollEntry> none;
  for (int round = 0; round < kRounds; ++round) {
    std::thread waker([this] { poller_.Wake(); });
    EXPECT_EQ(poller_.Wait(none, kForeverMs), 0);
    waker.join();
  }

  for (int round = 0; round < kRounds; ++round) poller_.Wake();
  EXPECT_EQ(poller_.Wait(none, kForeverMs), 0);
  constexpr int kTimeoutMs = 100;
  const int64_t start = TickMs();
  EXPECT_EQ(poller_.Wait(none, kTimeoutMs), 0);
  EXPECT_GE(TickMs() - start, kTimeoutMs / 2);
}

}  // namespace
}  // namespace pellix::platform
