// The ways of opening a link that the exports never take, and the sweep.
#include "framework/harness/worker_test.h"
#include "framework/net/tcp_socket_handler.h"
#include "framework/services/heart_beat_module.h"
#include "platform/clock.h"
#include "sdk/links/data_link_client_module.h"
#include "sdk/session/sdk_connect_nvr_module.h"
#include "sdk/session/sdk_global_data_module.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

// So long that the time a test itself takes does not count.
constexpr int64_t kHourMs = 3600000;

class DataLinkClientTest : public WorkerTest {
 protected:
  DataLinkClientTest() {
    StartModules(
        {&CSdkConnectNvrModule::Instance(), &CHeartBeatModule::Instance(), &module_, &Sessions()});
  }

  // A link whose caller waits for its start.
  static LinkRef Starting(uint32_t id, int64_t deadline_ms = kHourMs) {
    const LinkRef link = CLinkDataObjectPool::Instance().Get(id, {});
    link->StoreRequest(REQ_START_PREVIEW_STREAM, "start");
    link->SetDeadline(deadline_ms);
    link->slot().BeginRequest({REQ_START_PREVIEW_STREAM});
    return link;
  }

  // Nothing while the caller still waits.
  static std::optional<int> ResultOf(const LinkRef& link) {
    if (link->slot().IsOpen()) return std::nullopt;
    return link->slot().WaitAckRequest(0);
  }

  static std::string Start(const LinkRef& link, uint32_t seq) {
    return Encode(Packet{REQ_START_PREVIEW_STREAM, link->GetId(), seq, "start"});
  }

  Peer& ConnectTo(const IConnection& listener) {
    platform::Socket socket = platform::Socket::OpenTcp();
    EXPECT_EQ(socket.Connect(listener.GetPeerAddr()), platform::ConnectStatus::kConnected);
    return AddPeer(Peer(std::move(socket)));
  }

  CDataLinkClientModule& module_ = CDataLinkClientModule::Instance();
};

TEST_F(DataLinkClientTest, TheSweepGivesUpOnlyTheLinksWhoseDeadlineHasPassed) {
  const Link command = ConnectTcp();
  const LinkRef early = Starting(0x10001), late = Starting(0x20001, 3 * kHourMs);
  for (const LinkRef& link : {late, early}) {
    ASSERT_EQ(module_.ReqTcpDataLink(*command.connection, *link), 0);
  }
  worker_.Advance(kHourMs / 2);
  EXPECT_EQ(ResultOf(early), std::nullopt);
  worker_.Advance(kHourMs / 2);
  EXPECT_EQ(ResultOf(early), 6002);
  EXPECT_EQ(early->GetRefCount(), 1);
  EXPECT_EQ(ResultOf(late), std::nullopt);

  command.peer.Close();
  ASSERT_TRUE(RunUntil([&] { return ResultOf(late).has_value(); }));
  EXPECT_EQ(ResultOf(late), 2007);
  EXPECT_EQ(late->GetRefCount(), 1);
}

TEST_F(DataLinkClientTest, AnOfferForNoLinkOrAfterTheDeadlineConnectsNothing) {
  const Link command = ConnectTcp();
  const LinkRef link = Starting(0x10001);
  module_.ReqTcpDataLink(*command.connection, *link);
  command.peer.Send({ACK_TCP_DATA_LINK, 0, 0x20001});
  Settle(command);
  EXPECT_EQ(ResultOf(link), std::nullopt);

  // Not the worker's time, so that the offer comes before the sweep.
  platform::AdvanceClock(kHourMs);
  command.peer.Send({ACK_TCP_DATA_LINK, 0, link->GetId()});
  Settle(command);
  EXPECT_EQ(ResultOf(link), 6002);
  EXPECT_EQ(CGlobalCounter::Instance().GetCount(kTcpConnectCnt), 1);
}

TEST_F(DataLinkClientTest, AConnectThatCompletesAfterTheDeadlineSendsNoStart) {
  const Link command = ConnectTcp();
  platform::Socket listener = Bound(platform::Socket::OpenTcp());
  listener.Listen(1);
  command.connection->SetPeerAddr(*listener.LocalEndpoint());
  const LinkRef link = Starting(0x10001);
  module_.ReqTcpDataLink(*command.connection, *link);
  command.peer.Send({ACK_TCP_DATA_LINK, 0, link->GetId()});
  ASSERT_TRUE(RunUntil([&] { return Sessions().GetConnectionByLoginID(link->GetId()).get(); }));
  platform::AdvanceClock(kHourMs);

  platform::Socket accepted;
  listener.Accept(&accepted, nullptr);
  const Peer& peer = AddPeer(Peer(std::move(accepted)));
  ASSERT_TRUE(RunUntil([&] { return peer.closed; }));
  EXPECT_TRUE(peer.received.empty());
  EXPECT_EQ(ResultOf(link), 6002);
}

TEST_F(DataLinkClientTest, InboundConnectionsTakeTheWaitingLinksInOrderAndStartWhenTheyAreTold) {
  int status = 0;
  const auto listener = CTcpSocketHandler::Instance().DoListen(0, kLoopback, &worker_, &status);
  worker_.AddConnectionToOwnThread(*listener);
  const LinkRef links[] = {Starting(0x10001), Starting(0x20001)};
  for (const LinkRef& link : links) module_.AddDataLinkData(listener->GetFd(), *link);

  for (const LinkRef& link : links) {
    Peer& peer = ConnectTo(*listener);
    Settle({listener, peer});
    EXPECT_TRUE(peer.received.empty());
    EXPECT_EQ(LinkOf(*Sessions().GetConnectionByLoginID(link->GetId())), link.get());

    peer.Send({NOTIFY_DATA_REVERSE_LINK_OK});
    peer.Send({ACK_MSG_RESULT, 0, 1, Ack(5).SerializeAsString()});
    peer.Send({NOTIFY_DATA_REVERSE_LINK_OK});
    Settle({listener, peer});
    ASSERT_EQ(peer.received.size(), 1u);
    EXPECT_EQ(Encode(peer.received[0]), Start(link, 1));
    EXPECT_EQ(ResultOf(link), 5);
  }

  const Peer& unexpected = ConnectTo(*listener);
  EXPECT_TRUE(RunUntil([&] { return unexpected.closed; }));
}

TEST_F(DataLinkClientTest, ARecorderThatNamesItsUserIsLoggedInOnItsOwnConnection) {
  const Link link = ConnectTcp();
  NvrMsg::NotifyDataReverseLinkOK notice;
  notice.set_target_dev_id("");
  for (const std::string& body : {std::string(), std::string("\xFF"), notice.SerializeAsString()}) {
    link.peer.Send({NOTIFY_DATA_REVERSE_LINK_OK, 0, 1, body});
  }
  Settle(link);
  EXPECT_TRUE(link.peer.received.empty());

  notice.mutable_user_info()->set_user_name(kUser);
  notice.mutable_user_info()->set_password(kPassword);
  link.peer.Send({NOTIFY_DATA_REVERSE_LINK_OK, 0, 2, notice.SerializeAsString()});
  Settle(link);
  NvrMsg::ReqClientLogin login;
  *login.mutable_user_info() = notice.user_info();
  login.set_strnvrip("");
  login.set_nnvrport(0);
  login.set_nclientversion(0);
  EXPECT_EQ(Encode(link.peer.received.at(0)),
            Encode(Packet{2, link.connection->GetLinkId(), 1, login.SerializeAsString()}));
  EXPECT_TRUE(link.connection->IsReverseLink());
  EXPECT_FALSE(link.connection->GetLinkData()->MatchesLogin(notice.user_info()))
      << "what a peer says of itself entitles it to no file";

  link.peer.Send({ACK_CLIENT_LOGIN, 0, 1, LoginAck().SerializeAsString()});
  Settle(link);
  worker_.Advance(40000);
  Settle(link);
  EXPECT_EQ(link.peer.received.at(1).msg_id, REQ_HEART_BEAT);
  EXPECT_FALSE(link.connection->GetLinkData()->IsTimeOut());
}

TEST_F(DataLinkClientTest, AUdpCommandLinkSendsItsRequestWhereItIsPointed) {
  const Link udp = ConnectUdp();
  const LinkRef link = Starting(7);
  udp.connection->SetLinkData(link);
  udp.peer.Send({ACK_UDP_CMD_LINK});
  Settle(udp);
  EXPECT_EQ(Encode(udp.peer.received.at(0)), Start(link, 1));

  const Peer& other = AddPeer(Peer(kLoopback, 0));
  NvrMsg::AckUdpCmdLink answer;
  answer.set_cmd_link_ip("127.0.0.9");
  answer.set_cmd_link_port(other.port());
  udp.peer.Send({ACK_UDP_CMD_LINK, 0, 0, answer.SerializeAsString()});
  ASSERT_TRUE(RunUntil([&] { return !other.received.empty(); }));
  EXPECT_EQ(Encode(other.received[0]), Start(link, 2));
  EXPECT_EQ(link->slot().GetAwaitedSeq(), 2u);

  udp.peer.Send({ACK_UDP_CMD_LINK, 0, 0, "\xFF"});
  Settle(udp);
  EXPECT_EQ(ResultOf(link), 6001);
}

TEST_F(DataLinkClientTest, AnAcknowledgedStopClosesTheLinkBehindWhatIsQueued) {
  const Link link = ConnectTcp();
  const size_t sent = Congest(link);
  link.peer.Send({ACK_STOP_DATA_LINK});
  ASSERT_TRUE(RunUntil([&] { return link.connection->IsCloseRequested(); }));
  link.peer.reading = true;
  ASSERT_TRUE(RunUntil([&] { return link.peer.closed; }));
  EXPECT_EQ(link.peer.received.size(), sent);
}

}  // namespace
}  // namespace pellix::test
