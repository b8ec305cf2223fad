// Messages too large for one packet: sent as a run of segments, and put together again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string_view>
#include <vector>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"
#include "framework/module/connection_interface.h"
#include "framework/module/thread_mod_data.h"
#include "framework/net/packet.h"

namespace NvrMsg {
class ReqPackageSegment;
}

namespace pellix {

// One message being put together. Its segments share a seq.
struct CSegmentPacketData {
  uint32_t seq = 0;
  uint32_t msg_id = 0;
  int64_t deadline = 0;
  PacketPtr buffer;  // The whole packet, with the first segment's extension.
  size_t body_offset = 0;
  uint32_t body_length = 0;
  std::vector<bool> received;  // By segment index.
  size_t received_count = 0;
};

// The unfinished messages of one connection.
class CSegmentPacketDataMgr : public CBaseThreadModData {
 public:
  static constexpr int64_t kReassemblyTimeoutMs = 60000;
  // Beyond this the oldest unfinished messages make way.
  static constexpr size_t kMaxHeldBytes = 2 * PacketHeader::kMaxTotalLength;

  // Dispatches the message when this segment completes it. False when the segment is refused.
  bool AddCheckPacket(IConnection& connection, const CMsgPackage& package);
  void OnTimeOut(IDataManager& worker, int64_t now) override;

 private:
  using Entry = std::list<CSegmentPacketData>::iterator;

  // The end of the list when the message is too large.
  Entry FindOrStart(IConnection& connection, const CMsgPackage& package,
                    const NvrMsg::ReqPackageSegment& segment);
  CSegmentPacketData Take(Entry entry);

  std::list<CSegmentPacketData> messages_;  // The oldest first.
  size_t held_bytes_ = 0;
};

class CPacketSegmentModule final : public CBaseModule, public ISingleton<CPacketSegmentModule> {
 public:
  CPacketSegmentModule() : CBaseModule("CPacketSegmentModule") {}

  int Init() override;
  int Execute(IDataManager& worker, int64_t now) override;

  // Any thread. The extension must be a ReqExtentHeader. After a failure the segments already
  // sent stay sent, and the peer's time-out removes them.
  static bool SendSegmented(IConnection& connection, int msg_id, const Message* body, uint32_t seq,
                            uint32_t link_id, const Message* ext);
  static bool SendSegmentedRaw(IConnection& connection, int msg_id, std::string_view body,
                               uint32_t seq, uint32_t link_id, std::string_view ext);

 private:
  static int OnPackageSegment(IConnection& connection, const CMsgPackage& package);
};

}  // namespace pellix
