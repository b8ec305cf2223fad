// Puts the stream packets of datagram links back in order. All of it runs on the link's worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"
#include "framework/module/connection_interface.h"
#include "framework/module/thread_mod_data.h"
#include "framework/net/packet.h"

namespace pellix {

// The packets of one message id on one connection that came before their turn.
class CPacketReorderData {
 public:
  static constexpr int64_t kHoldMs = 200;
  static constexpr size_t kMaxHeld = 31;
  // How often the timer looks at a buffer.
  static constexpr int64_t kTurnMs = 100;

  enum AddResult { kStored = 0, kStale = 1, kDuplicate = 2 };
  enum ReleaseReason { kKeepWaiting = 0, kGapFilled = 1, kTooMany = 2, kDeadlinePassed = 3 };

  CPacketReorderData(int fd, int64_t now) : fd_(fd), next_turn_(now + kTurnMs) {}

  // True for the awaited packet, which is then awaited no more, and for an unnumbered one.
  bool IsInOrder(uint32_t seq);
  AddResult AddUnOrderPacket(int64_t now, const CMsgPackage& package);
  ReleaseReason CheckRelease(int64_t now);
  // The next packet that is held, whatever is missing before it; null when there is none.
  PacketPtr PopNextPacket(uint32_t* seq);
  // True at most once a turn.
  bool TakeTurn(int64_t now);

  int GetFd() const { return fd_; }
  uint32_t GetWaitSeq() const { return wait_seq_; }
  size_t GetHeldCount() const { return held_.size(); }

 private:
  const int fd_;
  int64_t next_turn_;
  int64_t deadline_ = 0;
  uint32_t wait_seq_ = 1;
  std::map<uint32_t, PacketPtr> held_;
};

// The buffers of one connection.
struct CPacketReorderDataMgr : CBaseThreadModData {
  std::map<int, CPacketReorderData> by_msg_id;
};

// Handles no message itself: the stream modules call it.
class CPacketReorderModule final : public CBaseModule, public ISingleton<CPacketReorderModule> {
 public:
  CPacketReorderModule() : CBaseModule("CPacketReorderModule") {}

  // Created on first use; it goes with the connection's other module data.
  static CPacketReorderData& GetReorderData(IConnection& connection, int msg_id);
  // The buffers of that message id whose turn has come and whose packets are due.
  static std::vector<CPacketReorderData*> CheckTimeOutReorderData(IDataManager& worker, int msg_id);
};

}  // namespace pellix
