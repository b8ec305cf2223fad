/*
 * Handles the start answer, the packet order and the stop of a stream. An accepted start stores
 * the recorder's link id, which the later stop has to quote, and puts the link under heartbeat.
 * Receive hands TCP packets straight to Deliver, while datagrams out of sequence wait in a reorder
 * buffer until a packet or Execute releases them. StopStream is called from outside the worker's
 * handlers and meets them in the link's state and its callbacks.
 */
#include "sdk/streams/stream_module.h"

#include "framework/base/file_log.h"
#include "framework/base/scope_exit.h"
#include "framework/base/stopwatch.h"
#include "framework/module/data_manager.h"
#include "framework/services/heart_beat_module.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/link_turn.h"
#include "sdk/session/sdk_global_data_module.h"

namespace pellix {
namespace {

// The stop goes on the command link, under the id that the recorder gave the stream.
int SendStop(const CDataLinkData& link, const StreamStop& stop) {
  const uint32_t login_id = LoginIdOf(link.GetId());
  const int32_t server_link_id = link.GetServerLinkId();
  const ConnectionRef command = Sessions().GetOpenConnection(login_id);
  // Without a positive id there is nothing to name to the recorder, and without an open command
  // link no way to reach it. Both count as stopped.
  if (server_link_id < 1 || !command) return 0;
  // The recorder's id travels as the sequence number of an empty message. A send that succeeds
  // keeps `result`, so an error from the turn still reaches the caller.
  const auto send_out_of_turn = [&](int result) {
    return command->SendMsg(stop.msg_id, nullptr, 0, server_link_id) ? result : ERR_SEND_FAILED;
  };
  // A callback on that link's own worker could not wait for the answer, and need not.
  if (IsOnOwnWorker(*command)) return send_out_of_turn(0);
  const LinkTurn turn(login_id, stop.timeout_ms, stop.operation, stop.msg_id);
  // A login that has ended meanwhile has taken the stream with it.
  if (turn.error() == ERR_NO_CONNECTION) return 0;
  // On UDP nothing else would tell the recorder to stop sending.
  if (turn.error()) return send_out_of_turn(turn.error());
  return turn.SendMsgWait({stop.msg_id}, server_link_id);
}

}  // namespace

int StopStream(uint32_t link_id, const StreamStop& stop) {
  // Taken before the stop is sent, so time spent on the recorder counts against the wait for
  // callbacks.
  const auto deadline = RequestDeadline();
  const ConnectionRef connection = Sessions().GetConnectionByLoginID(link_id);
  CDataLinkData* link = connection ? LinkOf(*connection) : nullptr;
  // A login id finds a connection too, but a command link must not be ended as if it were a
  // stream.
  if (!link || IsLoginId(link_id)) return ERR_NO_CONNECTION;

  // Also when somebody else has ended the link: the promise to the application is the same.
  const ScopeExit wait_for_callbacks([&] { link->WaitForCallbacks(deadline); });
  if (!link->End()) return ERR_NO_CONNECTION;
  // Only the caller whose End succeeded gets here, so the recorder is told and the link closed
  // once. Scope exits run in reverse: the link closes, then the callbacks are awaited, and
  // `connection` is released last.
  const ScopeExit close([&] { Sessions().CloseLink(*link, stop.reason); });
  connection->SetDrainFlag(true);
  const Stopwatch stopwatch;
  const int result = SendStop(*link, stop);
  if (stop.report) stop.report(stop.operation, connection->GetId(), link_id, stopwatch.ElapsedMs());
  return stop.ignores_answer ? 0 : result;
}

int StreamModule::Execute(IDataManager& worker, int64_t /*now*/) {
  for (const int msg_id : data_ids_) {
    for (auto* buffer : CPacketReorderModule::CheckTimeOutReorderData(worker, msg_id)) {
      // A buffer knows its connection only by fd; one that the worker no longer has is passed
      // over.
      if (IConnection* connection = worker.FindConnection(buffer->GetFd())) {
        FlushReorderData(*connection, *buffer);
      }
    }
  }
  return 0;
}

CDataLinkData* StreamModule::LinkAwaitingStart(IConnection& connection, const CMsgPackage& package,
                                               const StartAnswer& answer) {
  CDataLinkData* link = RequireLink(answer.log, connection, package);
  if (!link || !link->IsTimeOut()) return link;
  connection.CloseConnection(CloseMode::kForce, answer.too_late);
  LOG_AS(answer.log.operation, kLogError, " error:ack %s timeout: fd=%d, loginID=%d", answer.stream,
         connection.GetFd(), link->GetId());
  return nullptr;
}

HandlerResult StreamModule::TurnedAway(const IConnection& connection) {
  return LinkOf(connection) ? kAnswerRefused : kNoLinkData;
}

HandlerResult StreamModule::FinishStart(IConnection& connection, const CMsgPackage& package,
                                        const StartAnswer& answer, int taken) {
  if (taken != 0) {
    connection.CloseConnection(CloseMode::kForce, answer.unusable);
    answer.log.Failed("OnAckRequest", connection, package);
    return answer.unusable_result;
  }
  // Reached only when the slot took the answer, so a link closed above gets no heartbeat.
  CHeartBeatModule::AddHeartBeatSocket(connection, /*send=*/true);
  return kAnswerTaken;
}

HandlerResult StreamModule::OnStartAnswer(IConnection& connection, const CMsgPackage& package,
                                          const StartAnswer& answer) {
  CDataLinkData* link = LinkAwaitingStart(connection, package, answer);
  if (!link) return TurnedAway(connection);
  // SendStop depends on the id stored here; without it no stop is sent.
  const int taken = link->slot().OnAckRequest(
      package, [link](const NvrMsg::AckMsg& ack) { link->SetServerLinkId(ack.server_link_id()); });
  return FinishStart(connection, package, answer, taken);
}

void StreamModule::Receive(IConnection& connection, const CMsgPackage& package) {
  // Counts arrivals, held ones included, while kRecvPackDataCnt rises only at delivery.
  ++connection.GetDataStatistics().packets;
  if (connection.GetSocketKind() != SocketKind::kTcp) {
    auto& buffer = CPacketReorderModule::GetReorderData(connection, package.GetMsgId());
    if (!buffer.IsInOrder(package.GetSeq())) {
      const int64_t now = connection.GetDataManager()->GetCurTime();
      // Braces evaluate from left to right: the packet is added before the release is judged, and
      // the awaited number is read before the flush moves it on.
      const OutOfOrder outcome{buffer.AddUnOrderPacket(now, package), buffer.CheckRelease(now),
                               buffer.GetWaitSeq(), buffer.GetHeldCount()};
      if (outcome.release) FlushReorderData(connection, buffer);
      ReportOutOfOrder(connection, package, buffer, outcome);
      return;
    }
  }
  Count(kRecvPackDataCnt);
  // There is no null test: a handler must have found the link before it calls Receive, as
  // CSdkPreviewModule::OnData does.
  Deliver(*LinkOf(connection), package);
}

void StreamModule::FlushReorderData(IConnection& connection, CPacketReorderData& buffer) {
  uint32_t awaited = buffer.GetWaitSeq();
  uint32_t seq = 0;
  while (const PacketPtr packet = buffer.PopNextPacket(&seq)) {
    // Waiting for 5 with 8 and 9 held, popping 8 counts 3 as lost (5, 6 and 7). The awaited number
    // is then read again; if it is 9, popping 9 adds 0.
    Count(kLostPackDataCnt, seq - awaited);
    Count(kRecvPackDataCnt);
    awaited = buffer.GetWaitSeq();
    CMsgPackage package;
    size_t skipped = 0;
    package.Parse(packet->GetBytes(), &skipped);
    Deliver(*LinkOf(connection), package);
  }
}

void StreamModule::ReportOutOfOrder(IConnection& /*connection*/, const CMsgPackage& package,
                                    const CPacketReorderData& /*buffer*/,
                                    const OutOfOrder& outcome) {
  if (!outcome.release) return;
  LOG_ERROR("ignore wait seq, wait packet=%d, curSeq=%d, reason=%d", outcome.awaited_seq,
            package.GetSeq(), outcome.release);
}

}  // namespace pellix
