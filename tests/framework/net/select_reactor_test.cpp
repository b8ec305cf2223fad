/*
 * Drives the worker's reactor with real TCP and UDP links, to see how many sockets it serves, what
 * wakes it, which event a missed deadline raises and how it holds its connections. WorkerTest
 * supplies the worker, the links and the records of delivered packets and raised events. A test
 * changes something on a connection, lets the worker run with Tick, RunUntil, Settle or Advance,
 * and then compares those records, the reactor's count or the reference counts.
 */
#include "framework/net/select_reactor.h"

#include "framework/harness/worker_test.h"
#include "framework/net/socket_handler.h"

namespace pellix::test {
namespace {

using ReactorTest = WorkerTest;

// On Windows an fd_set holds 64 sockets by default, so 130 do not even fit into two.
TEST_F(ReactorTest, ServesMoreSocketsThanOneSelectCanName) {
  std::vector<Link> links;
  for (int i = 0; i < 130; ++i) links.push_back(i % 2 ? ConnectTcp() : ConnectUdp());
  for (const Link& link : links) link.peer.Send({kTestMsg});
  ASSERT_TRUE(RunUntil([&] { return delivered_.size() == links.size(); }));

  for (const Link& link : links) {
    link.connection->CloseConnection(CloseMode::kAfterSending, CLOSE_REASON_LOGOUT);
  }
  worker_.Tick();
  EXPECT_EQ(events_[EVENT_AFTER_CONNECTION_CLOSE].size(), links.size());
  EXPECT_EQ(worker_.reactor().Count(), 0);
}

// The count runs on through the test: each step after the plain send must add exactly one.
TEST_F(ReactorTest, WhateverNeedsTheWorkerWakesItAndAPlainSendDoesNot) {
  const Link link = ConnectTcp();
  link.connection->SendMsg(kTestMsg, nullptr);
  EXPECT_EQ(worker_.wake_count(), 0);
  Congest(link);
  EXPECT_EQ(worker_.wake_count(), 1);
  link.connection->SetDrainFlag(true);
  EXPECT_EQ(worker_.wake_count(), 2);
  link.connection->CloseConnection(CloseMode::kAfterSending, CLOSE_REASON_LOGOUT);
  EXPECT_EQ(worker_.wake_count(), 3);
}

// Together the passes would take far longer than a test may, if each waited out its tick.
TEST_F(ReactorTest, AWakeUpEndsTheWaitForSockets) {
  ConnectTcp();
  for (int i = 0; i < 5000; ++i) {
    // The wake-up comes before the wait begins and has to be remembered until then. Waited out in
    // full, the 5000 ticks would take 250 seconds.
    worker_.Wake();
    worker_.Tick(/*wait_ms=*/50);
  }
}

TEST_F(ReactorTest, APassedDeadlineRaisesOneEventOfTheKindThatTheConnectionAsksFor) {
  const Link plain = ConnectTcp(), flagged = ConnectTcp(), unchecked = ConnectTcp();
  flagged.connection->SetTimeoutEventFlag(true);
  unchecked.connection->SetAliveCheck(false);
  for (const Link& link : {plain, flagged, unchecked}) link.connection->SetAliveTimeout(2000);

  worker_.Advance(1999);
  EXPECT_TRUE(events_.empty());
  worker_.Advance(1);
  EXPECT_EQ(plain.connection->GetAliveDeadline(), 0);
  // The deadline was cleared when it passed, so a further 5000 ms, twice the timeout and more,
  // must add no second event.
  worker_.Advance(5000);
  ASSERT_EQ(events_[EVENT_RECV_TIMEOUT].size(), 1u);
  EXPECT_EQ(events_[EVENT_RECV_TIMEOUT][0].connection, plain.connection.get());
  ASSERT_EQ(events_[EVENT_HEARTBEAT_TIMEOUT].size(), 1u);
  EXPECT_EQ(events_[EVENT_HEARTBEAT_TIMEOUT][0].connection, flagged.connection.get());
  EXPECT_EQ(worker_.reactor().Count(), 3);
}

TEST_F(ReactorTest, AWalkVisitsEveryConnectionOfItsStartThoughTheFirstVisitClosesThemAll) {
  CSelectReactor& reactor = worker_.reactor();
  std::vector<int> fds;
  // Once closed, only the reactor holds them.
  for (int i = 0; i < 3; ++i) fds.push_back(ConnectTcp().connection->GetFd());
  std::vector<int> references;
  // The walk has to hold references of its own. The first visit closes and removes all three
  // connections, and the count of 1 seen at each visit is the reference that keeps the visited
  // object alive.
  reactor.ForEachConnection([&](IConnection& visited) {
    if (references.empty()) {
      for (const int fd : fds) {
        CConnection& connection = static_cast<CConnection&>(*reactor.Find(fd));
        connection.GetHandler().DoCloseConnection(connection, CLOSE_REASON_LOGOUT);
        reactor.RemoveConnectionByFd(fd);
      }
    }
    EXPECT_EQ(visited.GetStatus(), ConnectionStatus::kClosed);
    references.push_back(static_cast<CConnection&>(visited).GetRefCount());
  });
  EXPECT_EQ(references, std::vector<int>(3, 1));
  EXPECT_EQ(reactor.Count(), 0);
  EXPECT_EQ(events_[EVENT_AFTER_CONNECTION_CLOSE].size(), 3u);
}

TEST_F(ReactorTest, HoldsOneReferenceToEachConnectionAndAdoptsAStray) {
  const Link link = ConnectTcp();
  const int references = link.connection->GetRefCount();
  // Adding a connection that is already there succeeds but takes no second reference.
  EXPECT_TRUE(worker_.AddToReactor(*link.connection));
  EXPECT_EQ(link.connection->GetRefCount(), references);

  CDataManager other;
  // Makes the connection a stray: it names another manager although the worker's reactor still
  // serves it. The passes within Settle set it back to the worker.
  link.connection->SetDataManager(other);
  Settle(link);
  EXPECT_EQ(link.connection->GetDataManager(), &worker_);

  // Drops the reactor's reference and closes the socket without any event; from then on the
  // reactor takes no connection.
  worker_.reactor().ClearAll();
  EXPECT_EQ(link.connection->GetRefCount(), references - 1);
  EXPECT_FALSE(worker_.AddToReactor(*link.connection));
  EXPECT_TRUE(RunUntil([&] { return link.peer.closed; }));
  EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace pellix::test
