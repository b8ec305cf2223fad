// What the handlers of answers have in common.
#pragma once

#include "framework/module/connection_interface.h"
#include "framework/module/msg_package.h"
#include "sdk/session/data_link_data.h"

namespace pellix {

// What a handler tells the dispatcher, which only logs it.
enum HandlerResult : int {
  kAnswerTaken = 0,
  kNoLinkData = 1,
  kAnswerRefused = 2,
  // An answer with a body that completes no request, or stream data after the end: what most
  // handlers give for these.
  kAnswerUnclaimed = 3,
};

// How a handler's failures read in the log.
struct AnswerLog {
  enum Detail { kSeq, kMsgIdAndSeq };

  AnswerLog(const char* name, Detail shown = kSeq, const char* first_word = "")
      : operation(name), detail(shown), prefix(first_word) {}

  // Says that `step` failed for this packet.
  void Failed(const char* step, const IConnection& connection, const CMsgPackage& package) const;

  const char* operation;
  Detail detail;
  const char* prefix;
};

// The connection's link data; logs when it has none.
CDataLinkData* RequireLink(const AnswerLog& log, const IConnection& connection,
                           const CMsgPackage& package);

// Completes the awaited request with the AckMsg in the body.
HandlerResult TakeAck(const AnswerLog& log, const IConnection& connection,
                      const CMsgPackage& package);

// Completes the awaited request with 0, whatever the body says.
void TakeBareAck(const IConnection& connection, const CMsgPackage& package);

// For an answer that need not be an AckMsg: only a refusal that can be read counts as one.
int RefusalIn(const CMsgPackage& package);

// A 64-bit size that an answer carries in its two result words.
inline uint64_t SizeIn(const NvrMsg::AckMsg& ack) {
  return uint64_t{ack.result_data2()} << 32 | ack.result_data();
}

}  // namespace pellix
