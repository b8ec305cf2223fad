#include "sdk/streams/sdk_playback_module.h"

#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"
#include "protocol/message_ids.h"
#include "sdk/session/nvr_dev_mgr.h"
#include "sdk/session/sdk_global_data_module.h"
#include "sdk/streams/media_frame.h"

namespace pellix {
namespace {

AnswerLog PlaybackLog(const char* operation) { return {operation, AnswerLog::kSeq, "Playback "}; }

// Whether the packet being dispatched had arrived in full when the recorder's answer to the last
// seek was read. The first one that had not also rids the link of those that it holds out of order.
bool IsFromBeforeSeek(IConnection& connection, CDataLinkData& link) {
  uint64_t stale_mark = link.stale_mark();
  if (stale_mark == 0) return false;
  if (connection.GetPacketEnd() <= stale_mark) return true;
  if (connection.GetSocketKind() != SocketKind::kTcp) {
    auto& held = CPacketReorderModule::GetReorderData(connection, DATA_PLAYBACK_STREAM);
    for (uint32_t seq = 0; held.PopNextPacket(&seq);) {
    }
  }
  // Unless there has been another seek meanwhile.
  return !link.stale_mark().compare_exchange_strong(stale_mark, 0);
}

void ReportClosedStream(const CDataLinkData& link) {
  switch (link.GetStoredMsgId()) {
    case REQ_START_PREVIEW_STREAM:
    case REQ_START_PREVIEW_STREAM_NO_QORX_HEAD:
      return CNvrDevMgr::Get().NotifyStatus(PELLIX_STATUS_PREVIEW_LINK_CLOSED, link.GetId());
    case REQ_START_PLAYBACK_BY_FILE:
    case REQ_START_PLAYBACK_BY_TIME:
      return CNvrDevMgr::Get().NotifyStatus(PELLIX_STATUS_PLAYBACK_LINK_CLOSED, link.GetId());
    case REQ_START_NET_TALK:
      return CNvrDevMgr::Get().NotifyStatus(PELLIX_STATUS_TALK_SEND_FAILED, link.GetId());
  }
}

}  // namespace

CSdkPlaybackModule::CSdkPlaybackModule()
    : StreamModule("CSdkPlaybackModule", {DATA_PLAYBACK_STREAM}) {}

int CSdkPlaybackModule::Init() {
  HandleMsg(ACK_START_PLAYBACK_BY_FILE, OnAckStartPlaybackStreamFile);
  HandleMsg(ACK_START_PLAYBACK_BY_TIME, OnActStartPlaybackStreamTime);
  HandleMsg(DATA_PLAYBACK_STREAM, Own(&CSdkPlaybackModule::OnDataPlaybackStream));
  HandleMsg(NOTIFY_PLAYBACK_END, Own(&CSdkPlaybackModule::OnDataPlaybackEnd));
  HandleMsg(ACK_STOP_PLAYBACK, OnAckStopPlaybackStream);
  HandleMsg(ACK_SET_PLAYBACK_FILE_POS, OnAckMsgResult);
  HandleMsg(ACK_SET_PLAYBACK_TIME_POS, OnAckMsgResult);
  HandleMsg(ACK_PLAYBACK_CONTROL, OnAckMsgResult);
  HandleEvent(EVENT_CONNECTION_CLOSE, Own(&CSdkPlaybackModule::OnConnectionClose));
  return 0;
}

void CSdkPlaybackModule::UnInit() { PRINT_UNINIT(); }

int CSdkPlaybackModule::OnAckStartPlaybackStreamFile(IConnection& connection,
                                                     const CMsgPackage& package) {
  LOG_INFO("OnAckStartPlaybackStreamFile fd=%d, datalink=%p, seq=%d", connection.GetFd(),
           Address(LinkOf(connection)), package.GetSeq());
  return OnStartAnswer(connection, package,
                       {PlaybackLog("CSdkPlaybackModule::OnAckStartPlaybackStreamFile"), "playback",
                        CLOSE_REASON_FILE_PLAYBACK_ACK_LATE, CLOSE_REASON_FILE_PLAYBACK_ACK_BAD});
}

int CSdkPlaybackModule::OnActStartPlaybackStreamTime(IConnection& connection,
                                                     const CMsgPackage& package) {
  LOG_INFO("OnActStartPlaybackStreamTime fd=%d, datalink=%p, seq=%d", connection.GetFd(),
           Address(LinkOf(connection)), package.GetSeq());
  return OnStartAnswer(
      connection, package,
      {PlaybackLog("CSdkPlaybackModule::OnActStartPlaybackStreamTime"), "playback",
       CLOSE_REASON_TIME_PLAYBACK_ACK_LATE, CLOSE_REASON_TIME_PLAYBACK_ACK_BAD, kAnswerRefused});
}

int CSdkPlaybackModule::OnAckStopPlaybackStream(IConnection& connection,
                                                const CMsgPackage& package) {
  CDataLinkData* link = LinkOf(connection);
  if (link && link->SetAckResult(package.GetSeq(), RefusalIn(package)) != 0) {
    LOG_ERROR("OnAckRequest failed fd! %d, seq=%d", connection.GetFd(), package.GetSeq());
  }
  return kAnswerTaken;
}

int CSdkPlaybackModule::OnAckMsgResult(IConnection& connection, const CMsgPackage& package) {
  const HandlerResult result =
      TakeAck(PlaybackLog("CSdkPlaybackModule::OnAckMsgResult"), connection, package);
  if (result == kAnswerTaken) {
    LOG_INFO("Playback OnAckMsgResult fd=%d, pConn=%p", connection.GetFd(), Address(&connection));
  }
  return result;
}

int CSdkPlaybackModule::OnDataPlaybackStream(IConnection& connection, const CMsgPackage& package) {
  CDataLinkData* link = LinkOf(connection);
  if (!link) {
    LOG_ERROR("playback video no call back , stop ");
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_PLAYBACK_NO_LINK_DATA);
    return kNoLinkData;
  }
  const LinkState state = link->GetState();
  if (state == LinkState::kEnded) {
    LOG_ERROR("playback end , stop ");
    return kAnswerUnclaimed;
  }
  if (state == LinkState::kDropping || IsFromBeforeSeek(connection, *link)) {
    return kAnswerTaken;
  }

  link->recv_bytes() += package.GetBody().size();
  Receive(connection, package);
  if (package.GetSeq() == 1) {
    LOG_INFO("recv playback first packet: size:%d, fd:%d", package.GetBodyLen(),
             connection.GetFd());
  }
  return kAnswerTaken;
}

void CSdkPlaybackModule::Deliver(CDataLinkData& link, const CMsgPackage& package) {
  // Held packets come here by the timer too, and may be from before a seek.
  if (link.GetState() == LinkState::kDropping || link.stale_mark() != 0) return;
  DeliverStreamData(link, PELLIX_DATA_NEXT, package.GetBody());
}

void CSdkPlaybackModule::ReportOutOfOrder(IConnection& connection, const CMsgPackage& package,
                                          const CPacketReorderData& buffer,
                                          const OutOfOrder& outcome) {
  IConnection::DataStatistics& statistics = connection.GetDataStatistics();
  const auto packets = static_cast<int>(statistics.packets);
  const auto held = static_cast<uint32_t>(outcome.held);
  const bool stale = outcome.added == CPacketReorderData::kStale;
  if (stale) ++statistics.lost;
  if (stale || (outcome.added == CPacketReorderData::kStored && held == 1)) {
    LOG_ERROR(
        "%d find unorder data nseq=%d, waitSeq=%d, msgId=%d, ret=%d, connType=%d, waitCount=%d",
        packets, package.GetSeq(), outcome.awaited_seq, package.GetMsgId(), outcome.added,
        static_cast<int>(connection.GetSocketKind()), held);
  }
  if (!outcome.release) return;
  statistics.lost += buffer.GetWaitSeq() - held - outcome.awaited_seq;
  LOG_ERROR(
      "ignore wait seq, wait Seq0=%d, waitSeq1=%d curSeq=%d, reason=%d, %d, listSize=%d, "
      "lost %d / %d ",
      outcome.awaited_seq, buffer.GetWaitSeq(), package.GetSeq(), outcome.added, outcome.release,
      held, static_cast<int>(statistics.lost), packets);
}

void CSdkPlaybackModule::EndPlayback(IConnection& connection, CDataLinkData& link) {
  if (!link.IsStarted()) return;
  if (connection.GetSocketKind() != SocketKind::kTcp) {
    FlushReorderData(connection,
                     CPacketReorderModule::GetReorderData(connection, DATA_PLAYBACK_STREAM));
  }
  link.gate().RunEndCallback(static_cast<int>(link.GetId()));
}

int CSdkPlaybackModule::OnDataPlaybackEnd(IConnection& connection, const CMsgPackage& /*package*/) {
  if (CDataLinkData* link = LinkOf(connection)) EndPlayback(connection, *link);
  LOG_INFO("PlayBack end fd! %d", connection.GetFd());
  connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_PLAYBACK_END);
  return kAnswerTaken;
}

int CSdkPlaybackModule::OnConnectionClose(const Event& event) {
  CDataLinkData* link = LinkOf(*event.connection);
  // The caller of a start that failed has its result, and no id that a report could name.
  if (!link || !link->IsStarted()) return 0;
  if (link->gate().Get().end) LOG_INFO("PlayBack end fd! %d", event.fd);
  EndPlayback(*event.connection, *link);
  if (link->GetState() != LinkState::kEnded) ReportClosedStream(*link);
  return 0;
}

}  // namespace pellix
