#include "framework/harness/worker_test.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "framework/module/module_manager.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/tcp_socket_handler.h"
#include "framework/net/udp_socket_handler.h"
#include "protocol/message_ids.h"
#include "support/wait.h"

namespace pellix::test {
namespace {

// Settle's marker. An alarm does not move the alive deadline, and no framework module takes it.
constexpr int kMarkerMsg = NOTIFY_ALARM_EVENT;
constexpr uint32_t kMarkerSeq = 0x5E771E;

bool IsMarker(const Packet& packet) {
  return packet.msg_id == kMarkerMsg && packet.seq == kMarkerSeq;
}

void Require(bool condition, const char* fault) {
  if (!condition) throw std::runtime_error(fault);
}

}  // namespace

FreshProcess::FreshProcess() { platform::StartSockets(); }

FreshProcess::~FreshProcess() {
  DestroySingletons();
  platform::CleanUpSockets();
}

WorkerTest::WorkerTest() {
  RecordEvents();
  RecordPackets();
}

WorkerTest::~WorkerTest() {
  worker_.UnInit();
  CModuleManager::Instance().UnInit();
  CConnMgr::Instance().ClearAll();
}

void WorkerTest::RecordEvents() {
  for (const EventId id :
       {EVENT_CONNECTION_ACCEPTED, EVENT_CONNECTION_CONNECTED, EVENT_CONNECTION_CLOSE,
        EVENT_RECV_TIMEOUT, EVENT_HEARTBEAT_TIMEOUT, EVENT_AFTER_CONNECTION_CLOSE,
        EVENT_PACKET_DROPED, EVENT_RECV_BUFF_DISCARD, EVENT_RAW_PACKET, EVENT_COMMON_ERROR}) {
    recorder_.HandleEvent(id, [this, id](const Event& event) {
      events_[id].push_back(event);
      // In the library this is the listen module's work.
      if (id == EVENT_AFTER_CONNECTION_CLOSE) {
        worker_.RemoveAllModData(event.fd);
        worker_.RemoveObjectEvents(event.fd);
        CConnMgr::Instance().RealsePoint(*event.connection);
      }
      return 0;
    });
  }
}

void WorkerTest::RecordPackets() {
  recorder_.HandleMsg(MSG_DEFAULT_ACK, [this](IConnection& connection, const CMsgPackage& package) {
    Packet packet{package.GetMsgId(), package.GetLinkId(), package.GetSeq(),
                  std::string(package.GetBody()), std::string(package.GetExt())};
    if (IsMarker(packet)) {
      connection.SendMsg(kMarkerMsg, std::string_view(), kMarkerSeq);
    } else {
      delivered_.push_back(std::move(packet));
    }
    return 0;
  });
}

void WorkerTest::StartModules(std::initializer_list<IBaseModule*> modules) {
  CModuleManager& manager = CModuleManager::Instance();
  for (IBaseModule* module : modules) manager.Register(*module);
  Require(manager.Init() == 0 && manager.AfterInit() == 0, "a module did not start");
}

WorkerTest::Link WorkerTest::ConnectTcp() {
  platform::Socket listener = Bound(platform::Socket::OpenTcp());
  Require(listener.Listen(1), "cannot listen");
  int status = 0;
  const RefPtr<CConnection> connection = CTcpSocketHandler::Instance().DoConnect(
      PortOf(listener), kLoopback, static_cast<int>(kDeadline.count()), &status, &worker_);
  platform::Socket accepted;
  Require(connection && listener.Accept(&accepted, nullptr) == platform::IoStatus::kOk,
          "cannot connect");
  worker_.AddToReactor(*connection);
  return {connection, AddPeer(Peer(std::move(accepted)))};
}

WorkerTest::Link WorkerTest::ConnectUdp() {
  Peer& peer = AddPeer(Peer(kLoopback, 0));
  int status = 0;
  const RefPtr<CConnection> connection =
      CUdpSocketHandler::Instance().DoConnect(peer.port(), kLoopback, 0, &status, &worker_);
  Require(connection.get(), "cannot open a UDP link");
  peer.SetRemotePort(PortOf(connection->GetSocket()));
  worker_.AddToReactor(*connection);
  return {connection, peer};
}

bool WorkerTest::RunUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    worker_.Tick(/*wait_ms=*/1);
    for (Peer& peer : peers_) peer.Pump();
  }
  return true;
}

void WorkerTest::Settle(const Link& link) {
  std::vector<Packet>& received = link.peer.received;
  const auto marker = [&] { return std::find_if(received.begin(), received.end(), IsMarker); };
  const Packet packet{kMarkerMsg, link.connection->GetLinkId(), kMarkerSeq};
  link.peer.Send(packet);
  Require(RunUntil([&] { return marker() != received.end(); }), "the link no longer works");
  received.erase(marker());
  std::vector<std::string>& datagrams = link.peer.datagrams;
  datagrams.erase(std::remove(datagrams.begin(), datagrams.end(), Encode(packet)), datagrams.end());
}

size_t WorkerTest::Congest(const Link& link) {
  constexpr size_t kQueued = 100;  // More than the system's buffers can still grow by.
  const std::string body = Pattern(100000);
  link.peer.reading = false;
  size_t sent = 0;
  for (; link.connection->SendListSize() < kQueued; ++sent) {
    Require(link.connection->SendMsg(kTestMsg, body), "a send failed");
  }
  return sent;
}

}  // namespace pellix::test
