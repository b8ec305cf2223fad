// Socket numbers that only POSIX systems give out.
#include <sys/resource.h>
#include <unistd.h>

#include "framework/harness/worker_test.h"
#include "framework/net/udp_socket_handler.h"

namespace pellix::test {
namespace {

using DescriptorNumbersTest = WorkerTest;

// Filler sockets keep every lower number taken, so the connection opened next must get a number
// above 1100, while an fd_set ends at 1023.
TEST_F(DescriptorNumbersTest, NumbersBeyondAnFdSetWork) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // A process may raise its soft limit up to the hard one; a usual soft limit of 1024 would fail
  // the loop below.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<platform::Socket> filler;
  do {
    ASSERT_TRUE(filler.emplace_back(platform::Socket::OpenUdp()));
  } while (filler.back().fd() < 1100);

  const Link link = ConnectTcp();
  ASSERT_GT(link.connection->GetFd(), 1100);
  Settle(link);
  link.peer.Close();
  EXPECT_TRUE(RunUntil([&] { return worker_.reactor().Count() == 0; }));
}

TEST_F(DescriptorNumbersTest, ZeroIsASocketLikeAnyOther) {
  Peer& peer = AddPeer(Peer(kLoopback, 0));
  // POSIX hands out the lowest free number, so the next socket gets 0. The peer has to exist by
  // now, or it would take the 0 itself.
  close(STDIN_FILENO);
  int status = 0;
  const auto connection =
      CUdpSocketHandler::Instance().DoConnect(peer.port(), kLoopback, 0, &status, &worker_);
  ASSERT_EQ(connection->GetFd(), 0);
  peer.SetRemotePort(PortOf(connection->GetSocket()));
  ASSERT_TRUE(worker_.AddToReactor(*connection));
  Settle({connection, peer});

  connection->CloseConnection(CloseMode::kAfterSending, CLOSE_REASON_LOGOUT);
  worker_.Tick();
  EXPECT_EQ(events_[EVENT_CONNECTION_CLOSE].size(), 1u);
  EXPECT_EQ(worker_.reactor().Count(), 0);
}

}  // namespace
}  // namespace pellix::test
