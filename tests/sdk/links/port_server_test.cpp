// The listen module and the link pool.
#include <gmock/gmock.h>

#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "framework/module/packet_dispatch.h"
#include "framework/services/heart_beat_module.h"
#include "sdk/links/link_pool_module.h"
#include "sdk/links/nvr_sdk_listen_module.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

class PortServerTest : public WorkerTest {
 protected:
  PortServerTest() {
    StartModules({&CHeartBeatModule::Instance(), &module_, &CLinkPoolModule::Instance()});
  }

  void NextRun() { worker_.Advance(1000); }
  void Enable(int kind, uint16_t port = 0) {
    EXPECT_TRUE(module_.SetPortServer({kind, true, port, kLoopback}));
    NextRun();
  }
  // Null while it does not run.
  RefPtr<CConnection> Server(int kind) {
    const int fd = module_.GetPortServerConfig(kind).fd;
    return RefPtr(static_cast<CConnection*>(worker_.FindConnection(fd)));
  }
  Peer& Accept(platform::Socket& listener) {
    platform::Socket accepted;
    listener.Accept(&accepted, nullptr);
    return AddPeer(Peer(std::move(accepted)));
  }

  // Returns the password that the library has named.
  std::string ExpectGreeting(const Peer& peer) {
    EXPECT_TRUE(RunUntil([&] { return peer.received.size() == 2; }));
    EXPECT_EQ(peer.received.at(0).msg_id, REQ_HEART_BEAT);
    EXPECT_EQ(peer.received.at(1).msg_id, NOTIFY_DATA_REVERSE_LINK_OK);
    EXPECT_EQ(peer.received[1].seq, 1u);
    const auto notice = peer.received[1].As<NvrMsg::NotifyDataReverseLinkOK>();
    EXPECT_TRUE(notice.has_gate_dev_id());
    EXPECT_EQ(notice.user_info().user_name(), "admin");
    return notice.user_info().password();
  }

  CNvrSdkListenModule& module_ = CNvrSdkListenModule::Instance();
  LogCapture log_;
};

TEST_F(PortServerTest, ATcpListenerServesItsCallersUntilItIsDisabled) {
  Enable(kTcpListen);
  const RefPtr<CConnection> listener = Server(kTcpListen);
  ASSERT_TRUE(listener);
  platform::Socket socket = platform::Socket::OpenTcp();
  ASSERT_EQ(socket.Connect(listener->GetPeerAddr()), platform::ConnectStatus::kConnected);
  Peer& caller = AddPeer(Peer(std::move(socket)));
  Settle({listener, caller});
  worker_.Advance(1999);
  EXPECT_TRUE(events_[EVENT_RECV_TIMEOUT].empty());
  worker_.Advance(1);
  EXPECT_EQ(events_[EVENT_RECV_TIMEOUT].size(), 1u);

  caller.Close();
  ASSERT_TRUE(RunUntil([&] { return worker_.reactor().Count() == 1; }));
  EXPECT_EQ(Server(kTcpListen).get(), listener.get());

  module_.RequestStopPortServer(kTcpListen);
  NextRun();
  worker_.Advance(20000);
  EXPECT_EQ(worker_.reactor().Count(), 0);
  EXPECT_FALSE(module_.GetPortServerConfig(kTcpListen).enabled);
}

TEST_F(PortServerTest, ATakenPortIsTriedAgainEveryTenSeconds) {
  platform::Socket occupant = Bound(platform::Socket::OpenTcp(), "0.0.0.0");
  occupant.Listen(1);
  const uint16_t port = PortOf(occupant);
  const std::string failure = "DoListen tcp port=" + std::to_string(port) + " failed: -2";
  Enable(kTcpListen, port);
  worker_.Advance(9000);
  EXPECT_EQ(log_.Count(failure), 1u);
  NextRun();
  EXPECT_EQ(log_.Count(failure), 2u);

  occupant = {};
  EXPECT_TRUE(RunUntil([&] {
    worker_.Advance(10000);
    return Server(kTcpListen).get();
  }));
}

TEST_F(PortServerTest, ARestartTakesANewPortOrFindsTheOldOneFree) {
  Enable(kTcpListen);
  const uint16_t port = Server(kTcpListen)->GetPeerAddr().port;
  for (const uint16_t new_port : {port, uint16_t{0}}) {
    const RefPtr<CConnection> before = Server(kTcpListen);
    module_.Queue({PortServerRequest::kRestart, kTcpListen, new_port});
    NextRun();
    EXPECT_EQ(before->GetStatus(), ConnectionStatus::kClosed);
    ASSERT_TRUE(Server(kTcpListen));
    EXPECT_EQ(Server(kTcpListen)->GetPeerAddr().port, port);
  }
  platform::Socket socket = platform::Socket::OpenTcp();
  socket.Connect(Server(kTcpListen)->GetPeerAddr());
  Settle({Server(kTcpListen), AddPeer(Peer(std::move(socket)))});
}

TEST_F(PortServerTest, ARestartedServerStaysOnAndComesBackAfterALoss) {
  Enable(kTcpListen);
  module_.Queue({PortServerRequest::kRestart, kTcpListen});
  NextRun();
  ASSERT_TRUE(Server(kTcpListen));
  EXPECT_TRUE(module_.GetPortServerConfig(kTcpListen).enabled);

  Server(kTcpListen)->CloseConnection(CloseMode::kForce, CLOSE_REASON_PORT_SERVER_STOPPED);
  ASSERT_TRUE(RunUntil([&] { return !Server(kTcpListen); }));
  worker_.Advance(10000);
  EXPECT_TRUE(Server(kTcpListen));
}

TEST_F(PortServerTest, AnOutboundTcpServerGreetsAndComesBackTenSecondsAfterALoss) {
  platform::Socket listener = Bound(platform::Socket::OpenTcp());
  listener.Listen(1);
  Enable(kTcpConnect, PortOf(listener));
  Peer& first = Accept(listener);
  EXPECT_THAT(ExpectGreeting(first), testing::Truly([](const std::string& password) {
                return password.size() == 5 && password.find_first_not_of("0123456789") > 5;
              }));

  worker_.Advance(20000);
  module_.SetReverseLinkPassword(kPassword);
  first.Close();
  ASSERT_TRUE(RunUntil([&] { return !Server(kTcpConnect); }));
  worker_.Advance(9000);
  EXPECT_FALSE(Server(kTcpConnect));
  NextRun();
  ASSERT_TRUE(Server(kTcpConnect));
  EXPECT_EQ(ExpectGreeting(Accept(listener)), kPassword);
  EXPECT_EQ(log_.Count(kPassword), 0u);
}

TEST_F(PortServerTest, TheUdpServersAnswerAndGreet) {
  Enable(kUdpListen);
  Settle({Server(kUdpListen), AddPeer(Peer(kLoopback, Server(kUdpListen)->GetPeerAddr().port))});

  const Peer& recorder = AddPeer(Peer(kLoopback, 0));
  Enable(kUdpConnect, recorder.port());
  ExpectGreeting(recorder);
  worker_.Advance(40000);
  ASSERT_TRUE(RunUntil([&] { return recorder.received.size() == 3; }));
  EXPECT_EQ(recorder.received[2].msg_id, REQ_HEART_BEAT);
}

TEST_F(PortServerTest, ThreeRequestsAreCarriedOutEachSecond) {
  for (int i = 0; i < 3; ++i) module_.RequestStopPortServer(kUdpListen);
  module_.RequestStartPortServer(kUdpListen);
  NextRun();
  worker_.Advance(999);
  EXPECT_FALSE(Server(kUdpListen));
  worker_.Advance(1);
  EXPECT_TRUE(Server(kUdpListen));
}

TEST_F(PortServerTest, TheServiceDescribesAServerAndABadIndexIsRefusedEverywhere) {
  PortServerConfig config;
  const auto query = [&](int index) {
    return CPacketDispatch::Instance().GetService(SERVICE_NVR_SDK_LISTEN, index, 0,
                                                  reinterpret_cast<intptr_t>(&config));
  };
  module_.SetPortServer({kUdpConnect, false, 1234, kLoopback});
  EXPECT_EQ(query(kUdpConnect), 0);
  EXPECT_EQ(config.port, 1234);

  for (const int index : {-1, 4}) {
    EXPECT_EQ(query(index), -1);
    EXPECT_FALSE(module_.SetPortServer({index, true}));
    EXPECT_FALSE(module_.RequestStartPortServer(index) || module_.RequestStopPortServer(index));
    EXPECT_EQ(module_.GetPortServerConfig(index).ip, "0.0.0.0");
  }
}

TEST_F(PortServerTest, AFailedRequestIsAnsweredOnlyWhileThatIsSwitchedOn) {
  const Link link = ConnectTcp();
  RaiseEvent(EVENT_COMMON_ERROR, {41, nullptr, 6021});
  RaiseEvent(EVENT_COMMON_ERROR, {42, link.connection.get(), 6021});
  module_.SetErrorAnswer(false);
  RaiseEvent(EVENT_COMMON_ERROR, {43, link.connection.get(), 6021});
  Settle(link);
  ASSERT_EQ(link.peer.received.size(), 1u);
  EXPECT_EQ(Encode(link.peer.received[0]),
            Encode(Packet{1, link.connection->GetLinkId(), 42, Ack(6021).SerializeAsString()}));
}

TEST_F(PortServerTest, AClosedSocketLeavesTheFirstLinkPoolThatHasIt) {
  const Link link = ConnectTcp();
  const int fd = link.connection->GetFd();
  CLinkPoolModule& pools = CLinkPoolModule::Instance();
  pools.AddPool({"without", {{fd + 1, 1}}, {}});
  pools.AddPool({"first", {}, {{fd, 2}}});
  pools.AddPool({"second", {{fd, 3}}, {}});
  link.peer.Close();
  ASSERT_TRUE(RunUntil([&] { return worker_.reactor().Count() == 0; }));

  std::vector<size_t> sizes;
  for (const auto& pool : pools.GetPools()) sizes.push_back(pool.idle.size() + pool.busy.size());
  EXPECT_THAT(sizes, testing::ElementsAre(1, 0, 1));
}

}  // namespace
}  // namespace pellix::test
