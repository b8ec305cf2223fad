#include "framework/services/packet_reorder_module.h"

#include <utility>

#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"

namespace pellix {
namespace {

// A seq this far behind is not late: the sender's numbering has wrapped.
constexpr uint32_t kWrapDistance = 0xFFFFFF;

}  // namespace

bool CPacketReorderData::IsInOrder(uint32_t seq) {
  if (seq == 0) return true;
  // A copy that is already held will be released as the filling of the gap.
  if (seq != wait_seq_ || held_.count(seq) != 0) return false;
  ++wait_seq_;
  return true;
}

CPacketReorderData::AddResult CPacketReorderData::AddUnOrderPacket(int64_t now,
                                                                   const CMsgPackage& package) {
  if (deadline_ == 0 || held_.empty()) deadline_ = now + kHoldMs;
  const uint32_t seq = package.GetSeq();
  if (seq < wait_seq_ && wait_seq_ - seq < kWrapDistance) {
    LOG_ERROR("packet has ignored receive now: msgid=%d, seq=%d, waitSeq=%d", package.GetMsgId(),
              seq, wait_seq_);
    return kStale;
  }
  if (held_.count(seq) != 0) {
    LOG_ERROR("packet resend find: msgid=%d, seq=%d", package.GetMsgId(), seq);
    return kDuplicate;
  }
  PacketPtr copy = CPacketObjectPool::Instance().GetPacket(package.GetTotalLen());
  copy->CopyFrom(package);
  held_.emplace(seq, std::move(copy));
  return kStored;
}

CPacketReorderData::ReleaseReason CPacketReorderData::CheckRelease(int64_t now) {
  if (held_.empty()) return kKeepWaiting;
  if (held_.begin()->first == wait_seq_) return kGapFilled;
  const bool too_many = held_.size() >= kMaxHeld;
  if (!too_many && now < deadline_) return kKeepWaiting;
  deadline_ = 0;
  return too_many ? kTooMany : kDeadlinePassed;
}

PacketPtr CPacketReorderData::PopNextPacket(uint32_t* seq) {
  if (held_.empty()) return nullptr;
  const auto next = held_.lower_bound(wait_seq_);
  auto node = held_.extract(next != held_.end() ? next : held_.begin());
  *seq = node.key();
  wait_seq_ = *seq + 1;
  return std::move(node.mapped());
}

bool CPacketReorderData::TakeTurn(int64_t now) {
  if (now < next_turn_) return false;
  next_turn_ = now + kTurnMs;
  return true;
}

CPacketReorderData& CPacketReorderModule::GetReorderData(IConnection& connection, int msg_id) {
  IDataManager& worker = *connection.GetDataManager();
  const int fd = connection.GetId();
  auto& buffers =
      worker.GetThreadModDataMgr(ModDataKind::kReorder).GetOrCreate<CPacketReorderDataMgr>(fd);
  return buffers.by_msg_id.try_emplace(msg_id, fd, worker.GetCurTime()).first->second;
}

std::vector<CPacketReorderData*> CPacketReorderModule::CheckTimeOutReorderData(IDataManager& worker,
                                                                               int msg_id) {
  std::vector<CPacketReorderData*> due;
  worker.GetThreadModDataMgr(ModDataKind::kReorder).ForEach([&](CBaseThreadModData& data) {
    auto& buffers = static_cast<CPacketReorderDataMgr&>(data).by_msg_id;
    const auto entry = buffers.find(msg_id);
    const int64_t now = worker.GetCurTime();
    if (entry != buffers.end() && entry->second.TakeTurn(now) && entry->second.CheckRelease(now)) {
      due.push_back(&entry->second);
    }
  });
  return due;
}

}  // namespace pellix
