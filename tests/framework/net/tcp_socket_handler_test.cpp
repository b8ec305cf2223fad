/*
 * Runs the TCP handler over loopback: cutting a byte stream into packets, noise, draining,
 * hang-ups, pending and failed connects, and listening. Connections come from DoConnect or
 * DoListen and make progress only once they are in the reactor and the worker runs. Packets then
 * collect in delivered_ and events in events_, while handlers on module_ look at the state in the
 * middle of an event. RunUntil runs the worker while it waits; WaitUntil only watches, for tests
 * in which input has to pile up first.
 */
#include "framework/net/tcp_socket_handler.h"

#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "support/wait.h"

namespace pellix::test {
namespace {

class TcpHandlerTest : public WorkerTest {
 protected:
  // Without waiting for the peer.
  RefPtr<CConnection> StartConnect(uint16_t port) {
    // With a timeout of 0 the call does not wait, so the connection may still be pending, and
    // status_ says so. The reactor has to have it for the connect to complete.
    RefPtr<CConnection> connection = handler_.DoConnect(port, kLoopback, 0, &status_, &worker_);
    if (connection) worker_.AddToReactor(*connection);
    return connection;
  }
  // Waits for the exact number, so a surplus packet that arrives in the same pass makes it fail.
  [[nodiscard]] bool Delivered(size_t count) {
    return RunUntil([&] { return delivered_.size() == count; });
  }

  CTcpSocketHandler& handler_ = CTcpSocketHandler::Instance();
  int status_ = 0;
  OpenModule module_;
};

TEST_F(TcpHandlerTest, PacketsOfEverySizeSurviveEveryWayOfSplittingThem) {
  const Link link = ConnectTcp();
  std::string stream;
  std::vector<std::string> bodies;
  // With the header of 20 bytes, 16363 and 16364 make packets of 16383 and 16384 bytes, and 65516
  // and 65517 make 65536, the first capacity of the receive buffer, and one more.
  for (const size_t size : {0, 1, 16363, 16364, 3, 65516, 65517, 0, 200000, 40000, 40000, 7}) {
    stream += Encode(Packet{kTestMsg, 1, 2, bodies.emplace_back(Pattern(size, size))});
  }
  int64_t sent = 0;
  for (const size_t piece : {size_t{1999}, size_t{16390}, size_t{70001}, stream.size()}) {
    delivered_.clear();
    for (size_t at = 0; at < stream.size(); at += piece) {
      const std::string bytes = stream.substr(at, piece);
      link.peer.SendBytes(bytes);
      sent += static_cast<int64_t>(bytes.size());
      // Each piece has to be read before the next is sent, or TCP could join them and undo the
      // split. The counter is not reset between piece sizes, so sent runs on as well.
      ASSERT_TRUE(
          RunUntil([&] { return CGlobalCounter::Instance().GetCount(kTcpRecBytes) == sent; }));
    }
    ASSERT_EQ(delivered_.size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) EXPECT_TRUE(delivered_[i].body == bodies[i]) << i;
  }
  EXPECT_TRUE(events_[EVENT_RECV_BUFF_DISCARD].empty());
}

TEST_F(TcpHandlerTest, APacketOfTheFullSizeArrivesBetweenItsNeighbours) {
  const Link link = ConnectTcp();
  const std::string body = Pattern(kMaxPacketSize - kHeaderSize);
  // Sent in one go, so the large packet starts behind another one, and its end has to be found to
  // the byte for the last to arrive.
  link.peer.SendBytes(Encode(Packet{kTestMsg}) + Encode(Packet{kTestMsg, 0, 0, body}) +
                      Encode(Packet{kTestMsg, 0, 0, "after"}));
  ASSERT_TRUE(Delivered(3));
  EXPECT_TRUE(delivered_[1].body == body);
  EXPECT_EQ(delivered_[2].body, "after");
}

TEST_F(TcpHandlerTest, NoiseIsReportedAfterThePacketThatFollowsIt) {
  const Link link = ConnectTcp();
  module_.HandleEvent(EVENT_RECV_BUFF_DISCARD, [&](const Event&) {
    // The packet behind the noise is already delivered when the event comes.
    EXPECT_EQ(delivered_.size(), 1u);
    return 0;
  });
  link.peer.SendBytes(std::string(30, 'x') + Encode(Packet{kTestMsg}));
  ASSERT_TRUE(Delivered(1));
  EXPECT_EQ(events_[EVENT_RECV_BUFF_DISCARD].at(0).value, 30);
  // The 30 bytes of noise and the 20 of a packet without a body.
  EXPECT_EQ(events_[EVENT_RECV_BUFF_DISCARD].at(0).fd, 50);

  // Every Q could begin a packet, yet the noise has to be dropped as it comes, or the buffer would
  // grow.
  link.peer.SendBytes(std::string(1000000, 'Q'));
  Settle(link);
  EXPECT_EQ(link.connection->GetRecvBuffer().Capacity(), CLineBuffer::kInitialCapacity);
}

TEST_F(TcpHandlerTest, ADeliveryModeTurnsPacketsIntoEvents) {
  const Link link = ConnectTcp();
  link.connection->SetDeliveryMode(2);
  std::string body;
  module_.HandleEvent(EVENT_RAW_PACKET, [&](const Event& event) {
    // Copied here, because the package only refers to the receive buffer.
    body = static_cast<const CMsgPackage*>(event.object)->GetBody();
    return 0;
  });
  link.peer.Send({kTestMsg, 0, 0, "raw"});
  ASSERT_TRUE(RunUntil([&] { return body == "raw"; }));
  EXPECT_EQ(events_[EVENT_RAW_PACKET].at(0).value, 2);
  EXPECT_TRUE(delivered_.empty());
}

TEST_F(TcpHandlerTest, WhatThePeerSentBeforeHangingUpIsStillDelivered) {
  const LogCapture log;
  const Link link = ConnectTcp();
  link.peer.Send({kTestMsg});
  // The data and the end of the stream may both be waiting in the same pass, so the input has to
  // be read to its end before the close.
  link.peer.Close();
  ASSERT_TRUE(RunUntil([&] { return worker_.reactor().Count() == 0; }));
  EXPECT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(log.Count("reason=3,"), 1u);
}

TEST_F(TcpHandlerTest, DrainingThrowsAwayWholePacketsOnly) {
  const Link link = ConnectTcp();
  const std::string first = Encode(Packet{kTestMsg, 0, 1, Pattern(100, 1)});
  const std::string second = Encode(Packet{kTestMsg, 0, 2, Pattern(100, 2)});
  link.peer.SendBytes(first.substr(0, 50));
  ASSERT_TRUE(RunUntil([&] { return link.connection->GetRecvBuffer().DataLen() == 50; }));
  // The 50 bytes already read do not count as unhandled; only what still waits in the socket does.
  EXPECT_FALSE(link.connection->HasUnhandledInput());

  // Each packet has 120 bytes. The drain meets the last 70 of the first and 60 of the second, and
  // has to keep those 60, or the rest sent later would find no header in front of it.
  link.peer.SendBytes(first.substr(50) + second.substr(0, 60));
  // The worker must not run here, or it would deliver the first packet before the flag is set.
  ASSERT_TRUE(WaitUntil([&] { return link.connection->HasUnhandledInput(); }));
  link.connection->SetDrainFlag(true);
  worker_.Tick();

  link.peer.SendBytes(second.substr(60));
  Settle(link);
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(Encode(delivered_[0]), second);
}

TEST_F(TcpHandlerTest, APendingConnectCompletesOnTheWorkerAndThenSendsWhatWasQueued) {
  platform::Socket listener = Bound(platform::Socket::OpenTcp());
  ASSERT_TRUE(listener.Listen(1));
  const RefPtr<CConnection> connection = StartConnect(PortOf(listener));
  ASSERT_EQ(status_, SOCK_ERR_PENDING);
  EXPECT_EQ(connection->GetStatus(), ConnectionStatus::kConnecting);
  // Accepted while the connect is still pending, and queued until it completes.
  EXPECT_TRUE(connection->SendMsg(kTestMsg, "early"));

  module_.HandleObjectEvent(EVENT_CONNECTION_CONNECTED, [&](const Event& event) {
    EXPECT_TRUE(events_[EVENT_CONNECTION_CONNECTED].empty()) << "the object event comes first";
    return event.connection->SendMsg(kTestMsg, "connected") ? 0 : -1;
  });
  // No event can be missed before this, because the connect completes only in a pass of the
  // worker.
  worker_.RegisterObjectEvent(connection->GetFd(), EVENT_CONNECTION_CONNECTED, module_);
  platform::Socket accepted;
  listener.Accept(&accepted, nullptr);
  const Peer& peer = AddPeer(Peer(std::move(accepted)));
  ASSERT_TRUE(RunUntil([&] { return peer.received.size() == 2; }));
  EXPECT_EQ(peer.received[0].body, "early");
  EXPECT_EQ(events_[EVENT_CONNECTION_CONNECTED].size(), 1u);
}

TEST_F(TcpHandlerTest, AFailedConnectIsNeverTakenForAConnection) {
  const LogCapture log;
  // Bound but not listening: connections are refused, and no other program can take the port
  // meanwhile.
  const platform::Socket refusing = Bound(platform::Socket::OpenTcp());
  ASSERT_TRUE(StartConnect(PortOf(refusing)));
  ASSERT_TRUE(RunUntil([&] { return events_[EVENT_AFTER_CONNECTION_CLOSE].size() == 1; }));
  EXPECT_TRUE(events_[EVENT_CONNECTION_CONNECTED].empty());
  EXPECT_NE(events_[EVENT_CONNECTION_CLOSE].at(0).value, 0);
  EXPECT_EQ(log.Count("reason=90,"), 1u);

  // Given time to wait, the call sees the refusal itself and returns null instead of a connection
  // that fails later.
  EXPECT_FALSE(handler_.DoConnect(PortOf(refusing), kLoopback, 5000, &status_, &worker_));
  EXPECT_LT(status_, 0);
  EXPECT_FALSE(handler_.DoConnect(PortOf(refusing), "no.address", 0, &status_, &worker_));
  EXPECT_EQ(status_, SOCK_ERR_CONNECT);
}

TEST_F(TcpHandlerTest, AListenerOffersEachSocketAndClosesThoseThatNobodyTakes) {
  // For port 0 the handler picks one from 8000 to 27999, and the listener's peer address holds it.
  const RefPtr<CConnection> listener = handler_.DoListen(0, kLoopback, &worker_, &status_);
  ASSERT_TRUE(listener);
  const uint16_t port = listener->GetPeerAddr().port;
  EXPECT_TRUE(port >= 8000 && port <= 27999) << port;
  worker_.AddToReactor(*listener);
  EXPECT_FALSE(handler_.DoListen(port, kLoopback, &worker_, &status_));
  EXPECT_EQ(status_, SOCK_ERR_INIT);

  platform::Endpoint offered;
  // Looks at the offered socket but does not take it, so it is closed after the event, and the
  // client sees the hang-up.
  module_.HandleObjectEvent(EVENT_CONNECTION_ACCEPTED, [&](const Event& event) {
    offered = static_cast<AcceptedSocket*>(event.object)->peer;
    return 0;
  });
  worker_.RegisterObjectEvent(listener->GetFd(), EVENT_CONNECTION_ACCEPTED, module_);
  const RefPtr<CConnection> client = StartConnect(port);
  // Read now, because a closed socket can no longer be asked for its port.
  const uint16_t client_port = PortOf(client->GetSocket());
  ASSERT_TRUE(RunUntil([&] { return client->GetStatus() == ConnectionStatus::kClosed; }));
  EXPECT_EQ(offered.port, client_port);
  EXPECT_EQ(events_[EVENT_CONNECTION_ACCEPTED].at(0).connection, listener.get());
  EXPECT_EQ(listener->GetStatus(), ConnectionStatus::kListening);
}

}  // namespace
}  // namespace pellix::test
