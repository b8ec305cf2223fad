// Sending, closing, and telling what had arrived by a given moment.
#include "framework/net/connection.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <set>

#include "NvrMsg.pb.h"
#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "framework/module/link_data.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/net_log.h"
#include "framework/net/socket_handler.h"
#include "framework/services/packet_segment_module.h"
#include "protocol/message_ids.h"
#include "support/wait.h"

namespace pellix::test {
namespace {

// Only its id matters here.
class NamedLinkData final : public ILinkData {
 public:
  explicit NamedLinkData(uint32_t id) { SetId(id); }

  bool IsTimeOut() const override { return false; }
  bool IsAwaiting(uint32_t, int, Message*) override { return false; }
  int SetAckResult(uint32_t, int) override { return 0; }
  int OnAckRequest(const CMsgPackage&) override { return 0; }
  bool MatchesLogin(const NvrMsg::LoginInfo&) const override { return false; }
  TransferState GetTransferState() const override { return TransferState::kIdle; }
  void SetTransferState(TransferState) override {}
  void SetProgress(int) override {}
  void DeliverFileData(std::string_view) override {}
};

class ConnectionTest : public WorkerTest {
 protected:
  void Close(CloseMode mode) { connection_.CloseConnection(mode, CLOSE_REASON_LOGOUT); }
  bool IsClosed() const { return connection_.GetStatus() == ConnectionStatus::kClosed; }
  [[nodiscard]] bool Receive(size_t count) {
    peer_.reading = true;
    return RunUntil([&] { return peer_.received.size() >= count; });
  }

  const Link link_ = ConnectTcp();
  CConnection& connection_ = *link_.connection;
  Peer& peer_ = link_.peer;
  OpenModule module_;
};

TEST_F(ConnectionTest, FillsInTheSeqAndTheLinkIdOnlyWhereTheyAreZero) {
  const uint32_t own = connection_.GetLinkId();
  EXPECT_NE(own, 0u);
  EXPECT_NE(own, ConnectTcp().connection->GetLinkId());

  connection_.SendMsg(2, nullptr);
  connection_.SendMsg(2, nullptr, 7, 99);
  connection_.SendMsg(4, "body", 0, 0, "ext");
  connection_.SendMsg(4, "", 8, 98);
  ASSERT_TRUE(Receive(4));
  const Packet expected[] = {{2, own, 1}, {2, 99, 7}, {4, own, 2, "body", "ext"}, {4, 98, 8}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Encode(peer_.received[i]), Encode(expected[i]));
}

TEST_F(ConnectionTest, LinkDataGivesTheLinkItsIdAndCanBeLetGoOf) {
  const RefPtr<ILinkData> link(new NamedLinkData(4242));
  connection_.SetLinkData(link);
  EXPECT_EQ(connection_.GetLinkId(), 4242u);
  connection_.SetLinkData(nullptr);
  EXPECT_EQ(connection_.GetLinkData(), nullptr);
  EXPECT_EQ(link->GetRefCount(), 1);
  EXPECT_EQ(connection_.GetLinkId(), 4242u);
}

TEST_F(ConnectionTest, AMessageThatGrewSinceItWasLastMeasuredGoesOutWhole) {
  NvrMsg::AckMsg body;
  body.set_nresult(1);
  NvrMsg::ReqExtentHeader ext;
  ext.mutable_transfile_ext_info()->set_cur_file_offset(1);
  ASSERT_TRUE(connection_.SendMsg(kTestMsg, &body, 0, 0, &ext));

  body.set_result_str(std::string(300000, 'x'));
  ext.mutable_transfile_ext_info()->set_cur_file_offset(UINT64_MAX);
  ASSERT_TRUE(connection_.SendMsg(kTestMsg, &body, 0, 0, &ext));
  ASSERT_TRUE(Receive(2));
  EXPECT_TRUE(peer_.received[1].body == body.SerializeAsString());
  EXPECT_EQ(peer_.received[1].ext, ext.SerializeAsString());
}

TEST_F(ConnectionTest, AnExtensionThatTheHeaderCannotCountIsRefused) {
  NvrMsg::AckMsg ext;
  ext.set_result_str(std::string(65536, 'x'));
  EXPECT_FALSE(connection_.SendMsg(kTestMsg, nullptr, 0, 0, &ext));
  EXPECT_FALSE(connection_.SendMsg(kTestMsg, "body", 0, 0, Pattern(65536)));
  EXPECT_TRUE(connection_.SendMsg(kTestMsg, "body", 0, 0, Pattern(65535)));
  ASSERT_TRUE(Receive(1));
  EXPECT_TRUE(peer_.received[0].ext == Pattern(65535));
}

TEST_F(ConnectionTest, ConcurrentSendersNeverMixTheirBytesOrShareASeq) {
  constexpr uint32_t kSenders = 4;
  constexpr size_t kEach = 100;
  // Sizes far apart, so that small packets meet large ones that are half written.
  const auto body = [](uint32_t sender, size_t index) {
    return std::to_string(index) + std::string(index % 10 == 0 ? 700007 : 11, char('a' + sender));
  };
  connection_.GetSocket().SetBufferSize(platform::SocketBuffer::kSend, 128 * 1024);
  std::vector<std::future<void>> senders;
  for (uint32_t sender = 1; sender <= kSenders; ++sender) {
    senders.push_back(std::async(std::launch::async, [&, sender] {
      for (size_t i = 0; i < kEach; ++i) {
        EXPECT_TRUE(connection_.SendMsg(kTestMsg, body(sender, i), 0, sender));
        while (connection_.SendListSize() > 2 && !IsClosed()) std::this_thread::yield();
      }
    }));
  }
  EXPECT_TRUE(Receive(kSenders * kEach));
  Close(CloseMode::kForce);
  worker_.Tick();

  std::map<uint32_t, size_t> next;
  std::set<uint32_t> seqs;
  for (const Packet& packet : peer_.received) {
    ASSERT_TRUE(packet.body == body(packet.link_id, next[packet.link_id]++));
    ASSERT_TRUE(seqs.insert(packet.seq).second);
  }
}

TEST_F(ConnectionTest, AFullSendListLosesItsOlderHalfButNotThePacketUnderWay) {
  const size_t large = Congest(link_);
  const size_t under_way = large - connection_.SendListSize() + 1;
  while (connection_.SendListSize() <= 10000) connection_.SendMsg(kTestMsg, nullptr);
  EXPECT_TRUE(events_[EVENT_PACKET_DROPED].empty());

  EXPECT_TRUE(connection_.SendMsg(kTestMsg, nullptr));
  EXPECT_EQ(events_[EVENT_PACKET_DROPED].at(0).value, 5000);
  EXPECT_EQ(connection_.SendListSize(), 1u + 5001);

  ASSERT_TRUE(Receive(under_way + 5001));
  EXPECT_EQ(peer_.received[under_way - 1].seq, under_way);
  EXPECT_EQ(peer_.received[under_way].seq, under_way + 5001);
  EXPECT_EQ(peer_.received.back().seq, connection_.GetSeq());
}

TEST_F(ConnectionTest, ARequestedCloseSendsWhatIsQueuedAndDispatchesNothingMore) {
  const size_t sent = Congest(link_);
  Close(CloseMode::kAfterSending);
  peer_.Send({kTestMsg});
  ASSERT_TRUE(RunUntil([&] { return CGlobalCounter::Instance().GetCount(kTcpRecvCnt) == 1; }));
  EXPECT_FALSE(IsClosed());

  peer_.reading = true;
  ASSERT_TRUE(RunUntil([&] { return peer_.closed; }));
  EXPECT_EQ(peer_.received.size(), sent);
  EXPECT_TRUE(delivered_.empty());
  EXPECT_EQ(worker_.reactor().Count(), 0);
}

TEST_F(ConnectionTest, ARequestedCloseWaitsForASlowPeerButNotForOneThatHasStopped) {
  Congest(link_);
  const std::string more = Pattern(1000000);
  for (int i = 0; i < 40; ++i) connection_.SendMsg(kTestMsg, more);
  Close(CloseMode::kAfterSending);
  peer_.reading = true;
  for (int step = 0; step < 3; ++step) {
    worker_.Advance(9000);
    const size_t queued = connection_.SendListSize();
    ASSERT_TRUE(RunUntil([&] { return connection_.SendListSize() < queued; }));
  }
  EXPECT_FALSE(IsClosed());

  peer_.reading = false;
  EXPECT_TRUE(RunUntil([&] {
    worker_.Advance(10000);
    return IsClosed();
  }));
}

TEST_F(ConnectionTest, AForcedCloseDropsTheQueueAndRefusesFurtherSends) {
  Congest(link_);
  Close(CloseMode::kForce);
  EXPECT_FALSE(connection_.SendMsg(kTestMsg, nullptr));
  worker_.Tick();
  EXPECT_TRUE(IsClosed());
  EXPECT_EQ(connection_.SendListSize(), 0u);
  EXPECT_FALSE(connection_.SendMsg(kTestMsg, nullptr));
  EXPECT_FALSE(CConnectionObjectPool::Instance().GetFreeConnection()->SendMsg(kTestMsg, nullptr));
}

TEST_F(ConnectionTest, ASendToAPeerThatHasGoneFailsWithoutASignalAndCloses) {
  const LogCapture log;
  peer_.Close();
  int64_t sent = 0;
  for (; connection_.SendMsg(kTestMsg, nullptr); ++sent) std::this_thread::yield();
  EXPECT_EQ(log.Count(" error:error do send socket closed: iSendLen = -1"), 1u);
  EXPECT_EQ(log.Count("reason=47"), 1u);
  EXPECT_EQ(CGlobalCounter::Instance().GetCount(kTcpSendBytes), sent * kHeaderSize)
      << "the failed write counts nothing";
  worker_.Tick();
  EXPECT_TRUE(IsClosed());
}

TEST_F(ConnectionTest, ASendPastTheListGivesUpAfterItsTries) {
  Congest(link_);
  const std::string bytes = Pattern(100000);
  int result = 0;
  do {
    result = ISocketHandler::DoSend(connection_, bytes, 3);
  } while (result > 0);
  EXPECT_EQ(result, kSendWouldBlock);
  EXPECT_FALSE(connection_.IsCloseRequested());
  Close(CloseMode::kForce);
  worker_.Tick();
  EXPECT_EQ(ISocketHandler::DoSend(connection_, bytes, 3), kSendFailed);
}

TEST_F(ConnectionTest, TheSocketNumberStaysTakenUntilBothCloseEventsAreOver) {
  const int fd = connection_.GetFd();
  std::vector<int> order;
  std::vector<platform::Socket> opened;
  for (const EventId id : {EVENT_CONNECTION_CLOSE, EVENT_AFTER_CONNECTION_CLOSE}) {
    module_.HandleEvent(id, [&, id](const Event& event) {
      order.push_back(id);
      EXPECT_EQ(event.fd, fd);
      EXPECT_TRUE(IsClosed());
      // Enough to use up every free number below it.
      for (int i = 0; i < 20; ++i) {
        EXPECT_NE(opened.emplace_back(platform::Socket::OpenUdp()).fd(), fd);
      }
      return 0;
    });
  }
  peer_.Close();
  ASSERT_TRUE(RunUntil([&] { return IsClosed(); }));
  connection_.GetHandler().DoCloseConnection(connection_, CLOSE_REASON_REQUESTED);
  EXPECT_THAT(order, testing::ElementsAre(4, 9));
}

TEST_F(ConnectionTest, AThreadThatStillHoldsAClosedConnectionCannotTouchItsSuccessor) {
  std::atomic<bool> done{false};
  const auto straggler = std::async(std::launch::async, [&] {
    while (!done) {
      if (!connection_.SendMsg(kTestMsg, nullptr)) Close(CloseMode::kForce);
      std::this_thread::yield();
    }
  });
  EXPECT_TRUE(Receive(1));
  Close(CloseMode::kForce);
  worker_.Tick();
  for (int i = 0; i < 5; ++i) {
    const Link successor = ConnectTcp();
    EXPECT_NO_THROW(Settle(successor));
    EXPECT_TRUE(successor.peer.received.empty());
  }
  done = true;
}

// Several datagrams wait, which some systems count as one; and a packet comes in pieces, whose
// joined length is no measure of where it lay.
TEST_F(ConnectionTest, APacketEndsPastAnArrivalMarkOnlyIfSomeOfItCameAfterIt) {
  StartModules({&CPacketSegmentModule::Instance()});
  std::vector<std::pair<uint32_t, uint64_t>> ends;
  module_.HandleMsg(kTestMsg, [&](IConnection& connection, const CMsgPackage& package) {
    ends.emplace_back(package.GetSeq(), connection.GetPacketEnd());
    return 0;
  });
  const auto in_pieces = [](uint32_t seq) {
    return Segment(Packet{kTestMsg, 0, seq, Pattern(30)}, 10);
  };
  for (const bool udp : {false, true}) {
    SCOPED_TRACE(udp ? "UDP" : "TCP");
    ends.clear();
    const Link link = udp ? ConnectUdp() : ConnectTcp();
    std::vector<Packet> before = {{kTestMsg, 0, 1}, {kTestMsg, 0, 2}};
    for (const Packet& piece : in_pieces(3)) before.push_back(piece);
    const std::vector<Packet> straddling = in_pieces(4);
    before.push_back(straddling[0]);
    uint64_t sent = 0;
    for (const Packet& packet : before) {
      link.peer.Send(packet);
      sent += udp ? 1 : Encode(packet).size();
    }

    uint64_t mark = 0;
    EXPECT_TRUE(WaitUntil([&] { return (mark = link.connection->MarkArrived()) == sent; }));
    // Nothing more comes to wake the worker for the datagrams that the mark took out.
    ASSERT_TRUE(RunUntil([&] { return ends.size() == 3; }));
    for (size_t i = 1; i < straddling.size(); ++i) link.peer.Send(straddling[i]);
    link.peer.Send({kTestMsg, 0, 5});
    ASSERT_TRUE(RunUntil([&] { return ends.size() == 5; }));

    for (size_t i = 0; i < ends.size(); ++i) {
      EXPECT_EQ(ends[i].first, i + 1);
      EXPECT_EQ(ends[i].second <= mark, i < 3) << "packet " << i + 1;
    }
  }
}

class NetLogTest : public ConnectionTest {
 protected:
  NetLogTest() {
    LogOnlyTo(&sink_);
    sink_.AddSink(connection_);
  }
  ~NetLogTest() override { LogOnlyTo(nullptr); }

  CNetLog& sink_ = CNetLog::Instance();
};

TEST_F(NetLogTest, ForwardsEachLineUntilTheConnectionCloses) {
  CFileLog::Instance().WriteLog(kLibraryLogModule, kLogInfo, "hello %d", 5);
  ASSERT_TRUE(Receive(1));
  EXPECT_EQ(peer_.received[0].msg_id, NOTIFY_DEBUG_LOG);
  EXPECT_EQ(peer_.received[0].seq, 1u);
  const auto line = peer_.received[0].As<NvrMsg::NvrDebugLog>();
  EXPECT_EQ(line.log_mod(), 8u);
  EXPECT_EQ(line.log_level(), 3u);
  EXPECT_THAT(line.log_content(), testing::EndsWith("hello 5\r\n"));

  peer_.Close();
  ASSERT_TRUE(RunUntil([&] { return IsClosed(); }));
  EXPECT_FALSE(sink_.IsEnabled());
}

TEST_F(NetLogTest, SurvivesLinesAboutTheFailureOfItsOwnSend) {
  peer_.Close();
  while (connection_.SendMsg(kTestMsg, "raw sends are not logged")) std::this_thread::yield();
  worker_.Tick();
  EXPECT_TRUE(IsClosed());
}

TEST_F(NetLogTest, SurvivesLinesAboutTheLossOfItsOwnQueue) {
  Congest(link_);
  Close(CloseMode::kForce);
  worker_.Tick();
  EXPECT_TRUE(IsClosed());
}

}  // namespace
}  // namespace pellix::test
