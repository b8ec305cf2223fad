#include "sdk/links/nvr_sdk_listen_module.h"

#include <cstdio>
#include <utility>

#include "NvrMsg.pb.h"
#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/tcp_socket_handler.h"
#include "framework/net/udp_socket_handler.h"
#include "framework/services/heart_beat_module.h"
#include "protocol/message_ids.h"

namespace pellix {
namespace {

constexpr int64_t kAcceptedAliveMs = 2000;

bool IsServerIndex(intptr_t index) { return index >= 0 && index < kPortServerKinds; }

}  // namespace

CNvrSdkListenModule::CNvrSdkListenModule() : CBaseModule("CNvrSdkListenModule") {
  for (int kind = 0; kind < kPortServerKinds; ++kind) servers_[kind].kind = kind;
}

int CNvrSdkListenModule::Init() {
  using Self = CNvrSdkListenModule;
  HandleEvent(EVENT_CONNECTION_CLOSE, Own(&Self::OnConnectionClose));
  HandleEvent(EVENT_AFTER_CONNECTION_CLOSE, OnAfterConnectionClose);
  HandleEvent(EVENT_COMMON_ERROR, Own(&Self::OnCommonErrorEvent));
  HandleEvent(EVENT_RECV_BUFF_DISCARD, OnPacketRecvDiscardEvent);
  HandleEvent(EVENT_PACKET_DROPED, OnPacketDroped);
  HandleService(SERVICE_NVR_SDK_LISTEN, Own(&Self::QueryPortServer));
  HandleObjectEvent(EVENT_CONNECTION_ACCEPTED, Own(&Self::OnConnectionAccept));
  HandleObjectEvent(EVENT_CONNECTION_CONNECTED, Own(&Self::OnOutboundConnected));
  return 0;
}

void CNvrSdkListenModule::UnInit() {
  CUdpSocketHandler::SetInstance(nullptr);
  CTcpSocketHandler::SetInstance(nullptr);
}

int CNvrSdkListenModule::Execute(IDataManager& worker, int64_t now) {
  if (worker.GetThreadId() != 0 || now < next_queue_run_) return 0;
  next_queue_run_ = now + kQueuePeriodMs;
  ProcessPortServerRequests(worker, now);
  return 0;
}

template <class Change>
void CNvrSdkListenModule::Update(int index, Change change) {
  const CAutoCritSec guard(lock_);
  change(servers_[index]);
}

PortServerConfig CNvrSdkListenModule::GetPortServerConfig(int index) const {
  const CAutoCritSec guard(lock_);
  return IsServerIndex(index) ? servers_[index] : PortServerConfig();
}

int CNvrSdkListenModule::QueryPortServer(intptr_t index, intptr_t /*unused*/, intptr_t out) {
  if (!IsServerIndex(index) || out == 0) return -1;
  *reinterpret_cast<PortServerConfig*>(out) = GetPortServerConfig(static_cast<int>(index));
  return 0;
}

bool CNvrSdkListenModule::SetPortServer(const PortServerConfig& config) {
  if (!IsServerIndex(config.kind)) return false;
  Update(config.kind, [&](PortServerConfig& server) {
    server.enabled = config.enabled;
    server.port = config.port;
    server.ip = config.ip;
  });
  return config.enabled ? RequestStartPortServer(config.kind) : RequestStopPortServer(config.kind);
}

bool CNvrSdkListenModule::Queue(PortServerRequest request) {
  if (!IsServerIndex(request.index)) return false;
  const CAutoCritSec guard(lock_);
  requests_.push_back(request);
  return true;
}

void CNvrSdkListenModule::SetReverseLinkPassword(std::string password) {
  const CAutoCritSec guard(lock_);
  reverse_link_password_ = std::move(password);
}

std::optional<PortServerRequest> CNvrSdkListenModule::PopRequest() {
  const CAutoCritSec guard(lock_);
  if (requests_.empty()) return std::nullopt;
  const PortServerRequest request = requests_.front();
  requests_.pop_front();
  return request;
}

void CNvrSdkListenModule::ProcessPortServerRequests(IDataManager& worker, int64_t now) {
  for (int i = 0; i < kRequestsPerRun; ++i) {
    if (const auto request = PopRequest()) CarryOut(worker, *request, now);
  }
  for (int index = 0; index < kPortServerKinds; ++index) {
    const PortServerConfig server = GetPortServerConfig(index);
    if (server.enabled && now >= server.next_start) StartPortServer(worker, index, now);
  }
}

void CNvrSdkListenModule::CarryOut(IDataManager& worker, const PortServerRequest& request,
                                   int64_t now) {
  switch (request.action) {
    case PortServerRequest::kClose:
    case PortServerRequest::kDisable:
      StopPortServer(worker, request.index);
      return;
    case PortServerRequest::kRestart:
      // Only closed: a server that was on stays on, and comes back after a loss.
      StopPortServer(worker, request.index, /*disable=*/false);
      Update(request.index, [&](PortServerConfig& server) {
        if (request.new_port != 0) server.port = request.new_port;
      });
      break;
    case PortServerRequest::kEnable:
      Update(request.index, [](PortServerConfig& server) { server.enabled = true; });
      break;
    case PortServerRequest::kStart:
      break;
  }
  StartPortServer(worker, request.index, now);
}

void CNvrSdkListenModule::StartPortServer(IDataManager& worker, int index, int64_t now) {
  const PortServerConfig config = GetPortServerConfig(index);
  if (config.fd != platform::kNoSocket) return;
  const ConnectionRef connection = OpenPortServer(worker, config);
  if (connection) worker.AddToReactor(*connection);
  Update(index, [&](PortServerConfig& server) {
    if (connection) server.fd = connection->GetFd();
    server.next_start = now + kRestartDelayMs;
  });
}

ConnectionRef CNvrSdkListenModule::OpenPortServer(IDataManager& worker,
                                                  const PortServerConfig& server) {
  const int kind = server.kind;
  const uint16_t port = server.port;
  ISocketHandler& handler = kind == kTcpListen || kind == kTcpConnect
                                ? static_cast<ISocketHandler&>(CTcpSocketHandler::Instance())
                                : CUdpSocketHandler::Instance();
  int status = 0;
  const ConnectionRef connection = kind == kTcpListen || kind == kUdpListen
                                       ? handler.DoListen(port, server.ip, &worker, &status)
                                       : handler.DoConnect(port, server.ip, 0, &status, &worker);
  if (!connection) {
    if (kind == kTcpListen) LOG_ERROR("DoListen tcp port=%d failed: %d", port, status);
    if (kind == kUdpListen) LOG_ERROR("DoListen udp failed, port=%d, err= %d", port, status);
    if (kind == kUdpConnect) {
      LOG_ERROR("DoConnect udp %s:%d failed: %d", server.ip.c_str(), port, status);
    }
    return nullptr;
  }

  const int fd = connection->GetFd();
  if (kind == kTcpListen) {
    worker.RegisterObjectEvent(fd, EVENT_CONNECTION_ACCEPTED, *this);
    LOG_INFO("tcp cmd listen type=%d, fd=%d port=%d", kind, fd, port);
    std::printf("=======nvr listen port %d=======\r\n", port);
  } else if (kind == kTcpConnect) {
    worker.RegisterObjectEvent(fd, EVENT_CONNECTION_CONNECTED, *this);
    LOG_INFO("tcp connect type=%d, fd=%d port=%d", kind, fd, port);
    std::printf("tcp connect type=%d, fd=%d port=%d\r\n", kind, fd, port);
  } else {
    LOG_INFO("udp wait connect type=%d, fd=%d port=%d", kind, fd, port);
  }
  const bool outbound = kind == kTcpConnect || kind == kUdpConnect;
  if (outbound && connection->GetStatus() == ConnectionStatus::kOpen) {
    OnOutboundConnected({fd, connection.get()});
  }
  return connection;
}

void CNvrSdkListenModule::StopPortServer(IDataManager& worker, int index, bool disable) {
  int fd = platform::kNoSocket;
  Update(index, [&](PortServerConfig& server) {
    std::swap(fd, server.fd);
    if (disable) server.enabled = false;
  });
  if (auto* connection = static_cast<CConnection*>(worker.FindConnection(fd))) {
    // At once, so that a restart finds the port free.
    connection->GetHandler().DoCloseConnection(*connection, CLOSE_REASON_PORT_SERVER_STOPPED);
  }
}

int CNvrSdkListenModule::OnConnectionAccept(const Event& event) {
  IConnection& listener = *event.connection;
  if (listener.GetDeliveryMode() != kDeliverToModules) return 0;
  auto& accepted = *static_cast<AcceptedSocket*>(event.object);
  const RefPtr<CConnection> connection = CConnectionObjectPool::Instance().GetFreeConnection();
  connection->InitAccepted(accepted, listener);
  connection->SetAliveTimeout(kAcceptedAliveMs);
  listener.GetDataManager()->AddConnectionToOwnThread(*connection);
  LOG_AT(kLogError, ":accept conn listenfd=%d, new fd=%d,p=%p, ip:%s", event.fd,
         connection->GetId(), Address(connection.get()), IpToString(accepted.peer.address).c_str());
  return 0;
}

int CNvrSdkListenModule::OnOutboundConnected(const Event& event) {
  IConnection& connection = *event.connection;
  connection.GetDataManager()->RemoveObjectEvents(event.fd);
  CHeartBeatModule::SendHeartBeat(connection);
  CHeartBeatModule::AddHeartBeatSocket(connection, /*send=*/true);

  NvrMsg::NotifyDataReverseLinkOK notice;
  notice.set_target_dev_id("");
  notice.set_gate_dev_id("");
  notice.mutable_user_info()->set_user_name("admin");
  {
    const CAutoCritSec guard(lock_);
    notice.mutable_user_info()->set_password(reverse_link_password_);
  }
  connection.SendMsg(NOTIFY_DATA_REVERSE_LINK_OK, &notice);
  return 0;
}

int CNvrSdkListenModule::OnConnectionClose(const Event& event) {
  const CAutoCritSec guard(lock_);
  for (PortServerConfig& server : servers_) {
    if (server.fd != event.fd) continue;
    IDataManager& worker = *event.connection->GetDataManager();
    server.fd = platform::kNoSocket;
    server.next_start = worker.GetCurTime() + kRestartDelayMs;
    worker.RemoveObjectEvents(event.fd);
  }
  return 0;
}

int CNvrSdkListenModule::OnAfterConnectionClose(const Event& event) {
  LOG_INFO("free conn close fd=%d, p=%p, ref=%d", event.fd, Address(event.connection),
           event.connection->GetRefCount());
  CConnMgr::Instance().RealsePoint(*event.connection);
  return 0;
}

int CNvrSdkListenModule::OnCommonErrorEvent(const Event& event) {
  const auto seq = static_cast<uint32_t>(event.fd);
  const auto code = static_cast<int>(event.value);
  LOG_ERROR("ErrorEvent: nSeq=%d, error=%d", seq, code);
  if (event.connection && error_answer_) {
    NvrMsg::AckMsg answer;
    answer.set_nresult(code);
    event.connection->SendMsg(ACK_MSG_RESULT, &answer, seq);
  }
  return 0;
}

int CNvrSdkListenModule::OnPacketRecvDiscardEvent(const Event& event) {
  LOG_INFO(" thid=%4d recv buff discard bytes size=%d, fd=%d, recvLen=%d",
           event.connection->GetDataManager()->GetThreadId(), static_cast<int>(event.value),
           event.connection->GetFd(), event.fd);
  return 0;
}

int CNvrSdkListenModule::OnPacketDroped(const Event& event) {
  LOG_ERROR("on drop packet count=%d, fd=%d", static_cast<int>(event.value), event.fd);
  return 0;
}

}  // namespace pellix
