#include "sdk/links/data_link_client_module.h"

#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/connection_object_pool.h"
#include "framework/net/tcp_socket_handler.h"
#include "framework/net/udp_socket_handler.h"
#include "protocol/message_ids.h"
#include "sdk/links/data_link_data_mgr.h"
#include "sdk/runtime/sdk_main_frame.h"
#include "sdk/session/answers.h"

namespace pellix {
namespace {

using platform::LastSocketError;

constexpr int64_t kReverseLoginDeadlineMs = 5000;

// Fails the link's start, and gives the handler its result.
HandlerResult Fail(CDataLinkData& link, int result) {
  link.slot().SetResult(result);
  return kAnswerRefused;
}

void Register(IConnection& connection, CDataLinkData& link) {
  connection.SetLinkData(LinkRef(&link));
  RaiseEvent(EVENT_REGISTER_CONNECTION, {connection.GetFd(), &connection});
  // Whoever ended the link before this could not find the connection to close it.
  if (link.GetState() == LinkState::kEnded) {
    Fail(link, ERR_LINK_CLOSED);
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_CONNECTED_LATE);
  }
}

bool SendStoredRequest(IConnection& connection, const CDataLinkData& link, uint32_t seq) {
  return connection.SendMsg(link.GetStoredMsgId(), link.GetStoredBody(), seq);
}

// On a link that runs, the slot belongs to some other request, whose caller would be given the
// answer to a repeated start.
bool IsStarting(CDataLinkData& link) {
  return link.slot().IsOpen() && !link.IsStarted() && link.GetStoredMsgId() != 0;
}

// For a link that is told only by a message that it may send.
bool ArmAndSend(IConnection& connection, CDataLinkData& link) {
  const uint32_t seq = connection.NextSeq();
  link.slot().SetWaitRequest(seq);
  return SendStoredRequest(connection, link, seq);
}

// Makes the connection the command link of a recorder that has connected to us and asks to be
// logged in. Nobody waits for that login, but its answer must find an open request.
bool BecomeReverseCommandLink(IConnection& connection, const NvrMsg::LoginInfo& user) {
  NvrMsg::ReqClientLogin login;
  *login.mutable_user_info() = user;
  login.set_strnvrip("");
  login.set_nnvrport(0);
  login.set_nclientversion(0);
  // The peer chose these credentials itself, so they prove nothing about it.
  const LinkRef link = CLinkDataObjectPool::Instance().Get(IDataManager::NextSeq(), std::nullopt);
  if (!link->StoreRequest(REQ_CLIENT_LOGIN, login)) return false;
  link->SetDeadline(kReverseLoginDeadlineMs);
  link->slot().BeginRequest(
      {REQ_CLIENT_LOGIN, nullptr, nullptr, nullptr, [&started = *link](int result) {
         if (result == 0) started.MarkStarted();
       }});
  connection.SetReverseLink();
  connection.SetLinkData(link);
  return true;
}

}  // namespace

int CDataLinkClientModule::Init() {
  using Self = CDataLinkClientModule;
  HandleMsg(ACK_TCP_DATA_LINK, Own(&Self::OnAckTcpDataLink));
  HandleMsg(ACK_UDP_DATA_LINK, Own(&Self::OnAckUdpDataLink));
  HandleMsg(NOTIFY_DATA_REVERSE_LINK_OK, OnNotifyDataReverseLinkOK);
  HandleMsg(ACK_STOP_DATA_LINK, OnAckStopDataLink);
  HandleMsg(ACK_UDP_CMD_LINK, OnAckUdpCmdLink);
  HandleEvent(EVENT_CONNECTION_CLOSE, Own(&Self::OnConnectionClose));
  HandleEvent(EVENT_CONNECTION_ATTACHED, Own(&Self::OnConnectionAttached));
  HandleObjectEvent(EVENT_CONNECTION_CONNECTED, OnDataLinkConnected);
  HandleObjectEvent(EVENT_CONNECTION_ACCEPTED, Own(&Self::OnDataLinkAccepted));
  return 0;
}

void CDataLinkClientModule::UnInit() { pending_.Clear(); }

// Whichever worker finds the sweep due does it for all.
int CDataLinkClientModule::Execute(IDataManager& worker, int64_t now) {
  int64_t due = next_sweep_;
  if (now < due || !next_sweep_.compare_exchange_strong(due, now + kSweepPeriodMs)) return 0;
  const CAutoCritSec guard(lock_);
  pending_.Execute(worker, now);
  return 0;
}

ConnectionRef CDataLinkClientModule::ReqTcpCmdLink(CDataLinkData& link, const std::string& ip,
                                                   uint16_t port) {
  int status = 0;
  const ConnectionRef connection =
      CTcpSocketHandler::Instance().DoConnect(port, ip, 0, &status, &CSdkMainFrame::Instance());
  if (!connection) {
    LOG_ERROR("DoConnect failed: ip=%s:%d, err=%d", ip.c_str(), port, status);
    Fail(link, ERR_DO_CONNECT_FAILED);
    return nullptr;
  }
  LOG_INFO("new cmd tcp conn, newfd=%d, p=%p, ip=%s:%d state=%d", connection->GetFd(),
           Address(connection.get()), ip.c_str(), port, static_cast<int>(connection->GetStatus()));
  Launch(*connection, link);
  return connection;
}

void CDataLinkClientModule::Launch(IConnection& connection, CDataLinkData& link) {
  link.slot().SetWaitRequest(connection.NextSeq());
  Register(connection, link);
  if (connection.GetStatus() == ConnectionStatus::kOpen) {
    OnDataLinkConnected({connection.GetFd(), &connection});
  }
  connection.GetDataManager()->AddConnectionToThread(connection, kLeastLoadedThread);
}

int CDataLinkClientModule::ReqTcpDataLink(IConnection& command, CDataLinkData& link) {
  AddDataLinkData(command.GetId(), link);
  NvrMsg::ReqTcpDataLink request;
  request.set_target_dev_id("");
  request.set_gate_dev_id("");
  return command.SendMsg(REQ_TCP_DATA_LINK, &request, link.GetId()) ? 0 : ERR_SEND_FAILED;
}

void CDataLinkClientModule::AddDataLinkData(int fd, CDataLinkData& link) {
  const CAutoCritSec guard(lock_);
  pending_.GetOrCreate<CDataLinkDataMgr>(fd).Add(link);
}

LinkRef CDataLinkClientModule::GetDataLinkData(int fd, const CMsgPackage* package) {
  std::unique_lock guard(lock_);
  auto* const links = static_cast<CDataLinkDataMgr*>(pending_.Get(fd));
  LinkRef link;
  if (links) link = package ? links->TakeBySeq(package->GetSeq()) : links->PopFront();
  guard.unlock();
  if (!link && package) LOG_ERROR("GetDataLinkData none: fd=%d, seq=%d", fd, package->GetSeq());
  return link;
}

// The address in the answer is not used: a data link goes to the recorder that we logged in to.
int CDataLinkClientModule::OnAckTcpDataLink(IConnection& command, const CMsgPackage& package) {
  const int fd = command.GetFd();
  LOG_INFO("ack fd=%d, seq=%d", fd, package.GetSeq());
  const LinkRef link = GetDataLinkData(fd, &package);
  if (!link) return kNoLinkData;
  if (link->IsTimeOut()) {
    LOG_ERROR("pLinkData IsTimeOut: fd=%d, seq=%d", fd, package.GetSeq());
    return Fail(*link, ERR_WAIT_TIMEOUT);
  }

  const std::string ip = IpToString(command.GetPeerAddr().address);
  uint16_t port = command.GetPeerAddr().port;
  if (!package.GetBody().empty()) {
    NvrMsg::AckTcpDataLink answer;
    if (!SafeParseFromArray(answer, package.GetBody())) {
      LOG_ERROR("AckTcpDataLink ParseFromArray failed: fd=%d, seq=%d", fd, package.GetSeq());
      return Fail(*link, ERR_PARSE_FAILED);
    }
    port = static_cast<uint16_t>(answer.data_link_port());
  }

  int status = 0;
  const ConnectionRef connection =
      CTcpSocketHandler::Instance().DoConnect(port, ip, 0, &status, command.GetDataManager());
  if (!connection) {
    LOG_ERROR("data link connect %s:%d failed %d", ip.c_str(), port, status);
    return Fail(*link, ERR_CONNECT_FAILED);
  }
  Launch(*connection, *link);
  LOG_INFO("wait connect: fd=%d, move to thread:%d", connection->GetId(),
           connection->GetDataManager()->GetThreadId());
  return kAnswerTaken;
}

int CDataLinkClientModule::OnAckUdpDataLink(IConnection& command, const CMsgPackage& package) {
  const int fd = command.GetFd();
  LOG_INFO("ack fd=%d, seq=%d", fd, package.GetSeq());
  const LinkRef link = GetDataLinkData(fd, &package);
  if (!link) return kNoLinkData;
  NvrMsg::AckUdpDataLink answer;
  if (!SafeParseFromArray(answer, package.GetBody())) {
    LOG_ERROR("AckUdpDataLink ParseFromArray failed: fd=%d, seq=%d", fd, package.GetSeq());
    return Fail(*link, ERR_PARSE_FAILED);
  }

  const std::string ip = IpToString(command.GetPeerAddr().address);
  const auto port = static_cast<uint16_t>(answer.data_link_port());
  int status = 0;
  const ConnectionRef connection =
      CUdpSocketHandler::Instance().DoConnect(port, ip, 0, &status, command.GetDataManager());
  if (!connection) {
    LOG_ERROR("login DoConnect %s:%d failed: %d", ip.c_str(), port, status);
    return Fail(*link, ERR_DO_CONNECT_FAILED);
  }
  LOG_INFO("new conn, newfd=%d, p=%p, ip=%s:%d", connection->GetFd(), Address(connection.get()),
           ip.c_str(), port);
  Launch(*connection, *link);
  return kAnswerTaken;
}

int CDataLinkClientModule::OnConnectionAttached(const Event& event) {
  IDataManager& worker = *event.connection->GetDataManager();
  if (event.connection->GetStatus() == ConnectionStatus::kConnecting) {
    worker.RegisterObjectEvent(event.fd, EVENT_CONNECTION_CONNECTED, *this);
  } else if (event.connection->GetStatus() == ConnectionStatus::kListening) {
    worker.RegisterObjectEvent(event.fd, EVENT_CONNECTION_ACCEPTED, *this);
  }
  return 0;
}

int CDataLinkClientModule::OnDataLinkConnected(const Event& event) {
  IConnection& connection = *event.connection;
  if (IsOnOwnWorker(connection)) {
    connection.GetDataManager()->UnregisterObjectEvent(event.fd, EVENT_CONNECTION_CONNECTED);
  }
  CDataLinkData* link = LinkOf(connection);
  if (!link) {
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_CONNECTED_NO_LINK_DATA);
    LOG_ERROR("connect timeout: no link data fd=%d", event.fd);
    return kNoLinkData;
  }
  const uint32_t seq = link->slot().GetAwaitedSeq();
  if (seq == 0 || link->IsTimeOut()) {
    LOG_ERROR("on connected TimeOut: fd=%d, seq=%d", event.fd, link->GetId());
    Fail(*link, ERR_WAIT_TIMEOUT);
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_CONNECTED_LATE);
    return kAnswerRefused;
  }

  LOG_TRACE("on connected: fd=%d, start send msg=%d seq=%d", event.fd, link->GetStoredMsgId(), seq);
  if (SendStoredRequest(connection, *link, seq)) return kAnswerTaken;
  LOG_ERROR("tcp link send msg failed: fd=%d, err=%d", event.fd, LastSocketError());
  Fail(*link, ERR_SEND_FAILED);
  connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_LINK_SEND_FAILED);
  return kAnswerRefused;
}

int CDataLinkClientModule::OnDataLinkAccepted(const Event& event) {
  const LinkRef link = GetDataLinkData(event.fd, nullptr);
  if (!link) {
    LOG_ERROR("GetDataLinkDataByFd timeout: fd=%d", event.fd);
    return kNoLinkData;
  }
  auto& accepted = *static_cast<AcceptedSocket*>(event.object);
  const RefPtr<CConnection> connection = CConnectionObjectPool::Instance().GetFreeConnection();
  connection->InitAccepted(accepted, *event.connection);
  LOG_INFO("wait add to work thread, fd=%d", connection->GetId());
  Register(*connection, *link);
  event.connection->GetDataManager()->AddConnectionToThread(*connection, kLeastLoadedThread);
  LOG_ERROR("OnDataLinkAccepted, wait OnNotifyDataReverseLinkOK : nNewFd=%d, listenFd=%d, nPort=%d",
            connection->GetId(), event.fd, accepted.peer.port);
  return kAnswerTaken;
}

int CDataLinkClientModule::OnNotifyDataReverseLinkOK(IConnection& connection,
                                                     const CMsgPackage& package) {
  const int fd = connection.GetFd();
  LOG_INFO("ack fd=%d, seq=%d", fd, package.GetSeq());
  NvrMsg::NotifyDataReverseLinkOK notice;
  if (!package.GetBody().empty() && !SafeParseFromArray(notice, package.GetBody())) {
    LOG_ERROR("NotifyDataReverseLinkOK ParseFromArray failed: fd=%d, seq=%d", fd, package.GetSeq());
    return kAnswerRefused;
  }
  if (!LinkOf(connection)) {
    if (!notice.has_user_info()) {
      LOG_ERROR("GetDataLinkData none: fd=%d, seq=%d, breverseLink=%d", fd, package.GetSeq(),
                connection.IsReverseLink());
      return kNoLinkData;
    }
    if (!BecomeReverseCommandLink(connection, notice.user_info())) {
      LOG_ERROR("ReqClientLogin SerializeToString failed ");
      return kAnswerRefused;
    }
  }

  CDataLinkData& link = *LinkOf(connection);
  if (!IsStarting(link)) return kAnswerRefused;
  if (!ArmAndSend(connection, link)) {
    LOG_ERROR("data link send msg failed: fd=%d, err=%d", fd, LastSocketError());
    return Fail(link, ERR_SEND_FAILED);
  }
  LOG_ERROR("OnNotifyDataReverseLinkOK, wait data : fd=%d, nSeq=%d", fd, connection.GetSeq());
  return kAnswerTaken;
}

int CDataLinkClientModule::OnAckUdpCmdLink(IConnection& connection, const CMsgPackage& package) {
  const int fd = connection.GetFd();
  LOG_INFO("ack fd=%d, seq=%d", fd, package.GetSeq());
  CDataLinkData* link = LinkOf(connection);
  if (!link) {
    LOG_ERROR("GetDataLinkData none: fd=%d, seq=%d", fd, package.GetSeq());
    return kNoLinkData;
  }
  if (!IsStarting(*link)) return kAnswerRefused;
  if (!package.GetBody().empty()) {
    NvrMsg::AckUdpCmdLink answer;
    if (!SafeParseFromArray(answer, package.GetBody())) {
      LOG_ERROR("AckUdpCmdLink ParseFromArray failed: fd=%d, seq=%d", fd, package.GetSeq());
      return Fail(*link, ERR_PARSE_FAILED);
    }
    connection.SetPeerAddr(
        {connection.GetPeerAddr().address, static_cast<uint16_t>(answer.cmd_link_port())});
  }
  if (ArmAndSend(connection, *link)) return kAnswerTaken;
  LOG_ERROR("udp cmd link send msg failed: fd=%d, err=%d", fd, LastSocketError());
  Fail(*link, ERR_SEND_FAILED);
  connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_UDP_CMD_SEND_FAILED);
  return kAnswerRefused;
}

int CDataLinkClientModule::OnAckStopDataLink(IConnection& connection,
                                             const CMsgPackage& /*package*/) {
  connection.CloseConnection(CloseMode::kAfterSending, CLOSE_REASON_DATA_LINK_STOPPED);
  LOG_ERROR("ack stop data link received: fd=%d", connection.GetFd());
  return kAnswerTaken;
}

int CDataLinkClientModule::OnConnectionClose(const Event& event) {
  CDataLinkData* link = LinkOf(*event.connection);
  if (link) Fail(*link, ERR_LINK_CLOSED);
  LOG_ERROR("conn close fd=%d, pconn=%p, linkData=%p", event.fd, Address(event.connection),
            Address(link));

  while (const LinkRef unanswered = GetDataLinkData(event.fd, nullptr)) {
    Fail(*unanswered, ERR_LINK_CLOSED);
  }
  const CAutoCritSec guard(lock_);
  pending_.Remove(event.fd);
  return 0;
}

}  // namespace pellix
