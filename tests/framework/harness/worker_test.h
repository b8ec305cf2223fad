// The fixture of the framework's tests: one worker, real loopback sockets, and no second thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <vector>

#include "framework/harness/peer.h"
#include "framework/harness/test_worker.h"
#include "framework/module/base_module.h"

namespace pellix::test {

// A message id that no module of the library has.
constexpr int kTestMsg = 30100;

// A module that a test puts together from lambdas.
class OpenModule : public CBaseModule {
 public:
  OpenModule() : CBaseModule("OpenModule") {}

  using CBaseModule::HandleEvent;
  using CBaseModule::HandleMsg;
  using CBaseModule::HandleObjectEvent;
  using CBaseModule::HandleService;
};

// Starts sockets, and leaves no singleton behind for the next test.
class FreshProcess {
 public:
  FreshProcess();
  ~FreshProcess();
};

class WorkerTest : private FreshProcess, public testing::Test {
 protected:
  // A connection that the worker runs, and its far end.
  struct Link {
    RefPtr<CConnection> connection;
    Peer& peer;
  };

  WorkerTest();
  ~WorkerTest() override;

  // Registers the modules and initialises them. Once for each test.
  void StartModules(std::initializer_list<IBaseModule*> modules);

  Link ConnectTcp();
  Link ConnectUdp();
  // RunUntil pumps it from now on.
  Peer& AddPeer(Peer peer) { return peers_.emplace_back(std::move(peer)); }

  // Ticks the worker and pumps the peers. False when the condition is still false at the deadline.
  [[nodiscard]] bool RunUntil(const std::function<bool()>& condition);
  // Returns once each side has handled all that the other has sent, leaving no trace of its own.
  void Settle(const Link& link);
  // Makes the peer stop reading, and sends until something stays queued. The number of packets.
  size_t Congest(const Link& link);

  TestWorker worker_;
  // The packets that no module took.
  std::vector<Packet> delivered_;
  // By event id, for the events about sockets. Their pointers are only good for comparing.
  std::map<int, std::vector<Event>> events_;

 private:
  void RecordEvents();
  void RecordPackets();

  OpenModule recorder_;
  std::list<Peer> peers_;
};

}  // namespace pellix::test
