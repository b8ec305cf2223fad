// What preview, playback and talk share: the answer to the start, the order of packets, the stop.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "framework/module/base_module.h"
#include "framework/services/packet_reorder_module.h"
#include "sdk/session/answers.h"

namespace pellix {

struct StartAnswer {
  AnswerLog log;
  const char* stream;  // For the log.
  CloseReason too_late;
  CloseReason unusable;
  HandlerResult unusable_result = kAnswerUnclaimed;
};

struct StreamStop {
  const char* operation;  // For the log.
  int msg_id;
  uint32_t timeout_ms;
  CloseReason reason;
  // Writes the stream's own log line.
  void (*report)(const char* operation, int fd, uint32_t link_id, int cost_ms) = nullptr;
  // The stop of a known link then gives 0, whatever becomes of the request.
  bool ignores_answer = false;
};

// Tells the recorder and closes the link. When it returns, no data callback of the link is running,
// but for one that it was called from.
int StopStream(uint32_t link_id, const StreamStop& stop);

// The handlers run on the stream's worker.
class StreamModule : public CBaseModule {
 public:
  // Releases the held packets whose wait is over.
  int Execute(IDataManager& worker, int64_t now) final;

 protected:
  // What came of a packet that arrived before its turn, or after it.
  struct OutOfOrder {
    CPacketReorderData::AddResult added;
    CPacketReorderData::ReleaseReason release;
    uint32_t awaited_seq;  // Before any release.
    size_t held;
  };

  StreamModule(const char* name, std::initializer_list<int> data_ids)
      : CBaseModule(name), data_ids_(data_ids) {}

  // The link whose start this answers. Null, with the connection closed, when it comes too late.
  static CDataLinkData* LinkAwaitingStart(IConnection& connection, const CMsgPackage& package,
                                          const StartAnswer& answer);
  // The result for an answer that LinkAwaitingStart has turned away.
  static HandlerResult TurnedAway(const IConnection& connection);
  // Closes the link if `taken`, the slot's verdict on the answer, is not 0; else supervises it.
  static HandlerResult FinishStart(IConnection& connection, const CMsgPackage& package,
                                   const StartAnswer& answer, int taken);
  // Both of them, around waking the caller with the recorder's result.
  static HandlerResult OnStartAnswer(IConnection& connection, const CMsgPackage& package,
                                     const StartAnswer& answer);

  // Delivers the packet now, or on a datagram link when its turn has come.
  void Receive(IConnection& connection, const CMsgPackage& package);
  void FlushReorderData(IConnection& connection, CPacketReorderData& buffer);

  virtual void Deliver(CDataLinkData& link, const CMsgPackage& package) = 0;
  // After any release that the packet caused.
  virtual void ReportOutOfOrder(IConnection& connection, const CMsgPackage& package,
                                const CPacketReorderData& buffer, const OutOfOrder& outcome);

 private:
  const std::vector<int> data_ids_;
};

}  // namespace pellix
