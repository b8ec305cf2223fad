#include "framework/services/heart_beat_module.h"

#include "NvrMsg.pb.h"
#include "framework/base/file_log.h"
#include "framework/base/result_codes.h"
#include "framework/module/data_manager.h"
#include "framework/module/msg_package.h"
#include "protocol/message_ids.h"

namespace pellix {

int CHeartBeatModule::Init() {
  HandleMsg(ACK_HEART_BEAT, OnAckHeartBeat);
  HandleMsg(REQ_HEART_BEAT, OnReqHeartBeat);
  HandleEvent(EVENT_HEARTBEAT_TIMEOUT, OnHeartBeatTimeOut);
  return 0;
}

int CHeartBeatModule::Execute(IDataManager& worker, int64_t now) {
  if (!worker.GetThreadCounter().IsDue(kHeartbeatTime, now, kScanPeriodMs)) return 0;
  if (IReactor* reactor = worker.GetReactor()) {
    reactor->ForEachConnection([](IConnection& connection) {
      if (!connection.CheckHeartBeat()) return;
      connection.SetHeartBeatTime(kHeartBeatPeriodMs);
      SendHeartBeat(connection);
    });
  }
  return 0;
}

void CHeartBeatModule::AddHeartBeatSocket(IConnection& connection, bool send) {
  connection.SetHeartBeatTime(kHeartBeatPeriodMs);
  connection.SetAliveTimeout(kAliveTimeoutMs);
  connection.SetHeartBeatSend(send);
  LOG_TRACE("add heartbeat on fd=%d, p=%p, bSend=%d", connection.GetFd(), Address(&connection),
            send);
}

void CHeartBeatModule::SendHeartBeat(IConnection& connection) {
  connection.SendMsg(REQ_HEART_BEAT, nullptr, /*seq=*/1);
}

int CHeartBeatModule::OnReqHeartBeat(IConnection& connection, const CMsgPackage& package) {
  LOG_TRACE("send heartbeat fd=%d, p=%p", connection.GetFd(), Address(&connection));
  connection.SetAliveTimeout(kAliveTimeoutMs);
  connection.SendMsg(ACK_HEART_BEAT, nullptr, package.GetSeq());
  return 0;
}

int CHeartBeatModule::OnAckHeartBeat(IConnection& connection, const CMsgPackage& /*package*/) {
  LOG_TRACE("recv heartbeat fd=%d, p=%p, nextTime:%d", connection.GetFd(), Address(&connection),
            static_cast<int>(kAliveTimeoutMs));
  connection.SetAliveTimeout(kAliveTimeoutMs);
  return 0;
}

int CHeartBeatModule::OnHeartBeatTimeOut(const Event& event) {
  IConnection& connection = *event.connection;
  NvrMsg::AckMsg notice;
  notice.set_nresult(ERR_HEARTBEAT_TIMEOUT);
  connection.SendMsg(ACK_MSG_RESULT, &notice);
  LOG_ERROR("heartbeat timeout fd=%d, loginID=%d, pConn=%p", event.fd, connection.GetLinkId(),
            Address(&connection));
  connection.CloseConnection(CloseMode::kAfterSending, CLOSE_REASON_HEARTBEAT_TIMEOUT);
  return 0;
}

}  // namespace pellix
