#include "sdk/session/answers.h"

#include "framework/base/file_log.h"

namespace pellix {

void AnswerLog::Failed(const char* step, const IConnection& connection,
                       const CMsgPackage& package) const {
  if (detail == kMsgIdAndSeq) {
    LOG_AS(operation, kLogError, " error:%s%s failed fd! %d, msgID=%d, seq=%d", prefix, step,
           connection.GetFd(), package.GetMsgId(), package.GetSeq());
  } else {
    LOG_AS(operation, kLogError, " error:%s%s failed fd! %d, seq=%d", prefix, step,
           connection.GetFd(), package.GetSeq());
  }
}

CDataLinkData* RequireLink(const AnswerLog& log, const IConnection& connection,
                           const CMsgPackage& package) {
  CDataLinkData* link = LinkOf(connection);
  if (!link) log.Failed("GetLinkData", connection, package);
  return link;
}

HandlerResult TakeAck(const AnswerLog& log, const IConnection& connection,
                      const CMsgPackage& package) {
  CDataLinkData* link = RequireLink(log, connection, package);
  if (!link) return kNoLinkData;
  if (link->OnAckRequest(package) == 0) return kAnswerTaken;
  log.Failed("OnAckRequest", connection, package);
  return kAnswerRefused;
}

int RefusalIn(const CMsgPackage& package) {
  NvrMsg::AckMsg ack;
  return SafeParseFromArray(ack, package.GetBody()) ? ack.nresult() : 0;
}

void TakeBareAck(const IConnection& connection, const CMsgPackage& package) {
  if (CDataLinkData* link = LinkOf(connection)) link->SetAckResult(package.GetSeq(), 0);
}

}  // namespace pellix
