/*
 * Runs the UDP handler over loopback: whom a link or a listener listens to and answers, which
 * datagrams yield packets, and how draining and closing behave. Links come from DoConnect or
 * ConnectUdp, a listener from DoListen, and the worker reads their sockets in its passes. Where a
 * test depends on what one pass finds, WaitUntil first lets datagrams arrive without running the
 * worker, and a single Tick then handles them.
 */
#include "framework/net/udp_socket_handler.h"

#include "framework/harness/worker_test.h"
#include "support/wait.h"

namespace pellix::test {
namespace {

constexpr char kOtherAddress[] = "127.0.0.2";

using UdpHandlerTest = WorkerTest;

TEST_F(UdpHandlerTest, ALinkIgnoresEveryAddressButItsPeers) {
  // The stranger has the usual loopback address, because under Wine every sender has.
  const Peer& peer = AddPeer(Peer(kOtherAddress, 0));
  int status = 0;
  const auto connection =
      CUdpSocketHandler::Instance().DoConnect(peer.port(), kOtherAddress, 0, &status, &worker_);
  worker_.AddToReactor(*connection);

  AddPeer(Peer(kLoopback, PortOf(connection->GetSocket()))).Send({kTestMsg});
  // Without this wait the tick could run before the datagram arrives, and the empty delivered_
  // would prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return connection->HasUnhandledInput(); }));
  worker_.Tick();
  EXPECT_TRUE(delivered_.empty());
  connection->SendMsg(kTestMsg, nullptr);
  EXPECT_TRUE(RunUntil([&] { return peer.received.size() == 1; }));
}

TEST_F(UdpHandlerTest, AListenerAnswersWhoeverSpokeLast) {
  int status = 0;
  const auto listener = CUdpSocketHandler::Instance().DoListen(0, kLoopback, &worker_, &status);
  ASSERT_TRUE(listener);
  worker_.AddToReactor(*listener);
  const uint16_t port = listener->GetPeerAddr().port;
  // The second peer speaks from another address, so the listener has to turn from the first to it.
  for (const char* ip : {kOtherAddress, kLoopback}) Settle({listener, AddPeer(Peer(ip, port))});
}

TEST_F(UdpHandlerTest, NoDatagramSpoilsTheNext) {
  const Link link = ConnectUdp();
  const std::string good = Encode(Packet{kTestMsg, 0, 1, Pattern(100)});
  const struct {
    const char* what;
    std::string datagram;
    size_t packets;
  } cases[] = {
      {"empty", "", 0},
      {"half a header", good.substr(0, 10), 0},
      {"truncated", good.substr(0, 110), 0},
      {"noise", Pattern(1000), 0},
      {"two and a half packets", good + good + good.substr(0, 50), 2},
      {"the largest there is", Encode(Packet{kTestMsg, 0, 1, Pattern(65507 - kHeaderSize)}), 1},
  };
  // All cases use the same link, so anything kept from one would spoil the packets of a later one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delivered_.clear();
    link.peer.SendBytes(c.datagram);
    Settle(link);
    EXPECT_EQ(delivered_.size(), c.packets);
  }
}

TEST_F(UdpHandlerTest, ALinkSurvivesAnUnreachablePortAndFollowsItsPeerToAnother) {
  const Link link = ConnectUdp();
  // Made while the old peer still holds its port, so it gets a different one.
  Peer& successor = AddPeer(Peer(kLoopback, PortOf(link.connection->GetSocket())));
  link.peer.Close();
  // The system reports an unreachable port on a later call for the socket, so one send would not
  // show whether the link survives it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(link.connection->SendMsg(kTestMsg, nullptr));
    worker_.Tick();
  }
  Settle({link.connection, successor});
}

TEST_F(UdpHandlerTest, ADrainedLinkSitsOutItsPassAndThenReadsWhatTheDrainLeft) {
  const Link link = ConnectUdp();
  // More than one drain throws away.
  constexpr uint32_t kDatagrams = 150;
  for (uint32_t seq = 1; seq <= kDatagrams; ++seq) link.peer.Send({kTestMsg, 0, seq});
  ASSERT_TRUE(WaitUntil([&] { return link.connection->HasUnhandledInput(); }));
  link.connection->SetDrainFlag(true);
  // The drain leaves datagrams behind, but this pass must not deliver them.
  worker_.Tick();
  EXPECT_TRUE(delivered_.empty());
  Settle(link);
  ASSERT_FALSE(delivered_.empty());
  // Earlier ones may be lost to the drain; the last must come through.
  EXPECT_EQ(delivered_.back().seq, kDatagrams);
}

TEST_F(UdpHandlerTest, DrainingHappensOnceAndAForcedCloseNeedsNoDatagram) {
  const Link link = ConnectUdp();
  link.peer.Send({kTestMsg});
  ASSERT_TRUE(WaitUntil([&] { return link.connection->HasUnhandledInput(); }));
  link.connection->SetDrainFlag(true);
  worker_.Tick();
  Settle(link);
  EXPECT_TRUE(delivered_.empty());

  link.connection->CloseConnection(CloseMode::kForce, CLOSE_REASON_LOGOUT);
  // Nothing is left to read, so the pass has to act on the close without any input.
  worker_.Tick();
  EXPECT_EQ(events_[EVENT_AFTER_CONNECTION_CLOSE].size(), 1u);
}

}  // namespace
}  // namespace pellix::test
