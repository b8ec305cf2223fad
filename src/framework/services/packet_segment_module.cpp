#include "framework/services/packet_segment_module.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "NvrMsg.pb.h"
#include "framework/base/file_log.h"
#include "framework/module/data_manager.h"
#include "framework/module/packet_dispatch.h"
#include "protocol/message_ids.h"

namespace pellix {
namespace {

// A burst of datagrams gives way to other threads this often.
constexpr uint32_t kSegmentsPerYield = 10;

size_t DivideRoundingUp(size_t dividend, size_t divisor) {
  return (dividend + divisor - 1) / divisor;
}

bool SliceFits(const NvrMsg::ReqPackageSegment& segment, size_t slice, uint32_t body_length) {
  return segment.cur_data_index() < body_length && slice <= body_length - segment.cur_data_index();
}

// A segment inside a segment would be put together without end, and an absurd count would be a
// cheap way to make us keep a large table.
bool IsPlausible(const NvrMsg::ReqPackageSegment& segment) {
  return segment.cur_segment_index() < segment.segment_count() &&
         segment.segment_count() <= PacketHeader::kMaxTotalLength &&
         segment.msg_id() != MSG_PACKAGE_SEGMENT && segment.msg_id() <= UINT16_MAX;
}

size_t Footprint(const CSegmentPacketData& message) {
  return message.buffer->Capacity() + message.received.size() / 8;
}

}  // namespace

bool CSegmentPacketDataMgr::AddCheckPacket(IConnection& connection, const CMsgPackage& package) {
  const uint32_t seq = package.GetSeq();
  NvrMsg::ReqExtentHeader ext;
  if (!SafeParseFromArray(ext, package.GetExt())) {
    LOG_ERROR("ParseFromArray failed, sequence = %d, len=%d", seq, package.GetExtLen());
    return false;
  }
  if (!ext.has_seg_info()) {
    LOG_ERROR("ReqExtentHeader no set info failed, sequence = %d, len=%d", seq,
              package.GetExtLen());
    return false;
  }
  const NvrMsg::ReqPackageSegment& segment = ext.seg_info();
  const uint32_t index = segment.cur_segment_index();
  if (!IsPlausible(segment)) {
    LOG_ERROR("seg info error, sequence = %d, segIndex=%d, segCount = %d", seq, index,
              segment.segment_count());
    return false;
  }

  const std::string_view slice = package.GetBody();
  const auto entry = SliceFits(segment, slice.size(), segment.total_data_length())
                         ? FindOrStart(connection, package, segment)
                         : messages_.end();
  if (entry == messages_.end() || !SliceFits(segment, slice.size(), entry->body_length) ||
      index >= entry->received.size()) {
    LOG_ERROR("seg info error, sequence = %d, data index=%d, total = %d,bodyLen=%d", seq,
              segment.cur_data_index(), segment.total_data_length(), package.GetBodyLen());
    return false;
  }
  std::copy(slice.begin(), slice.end(),
            entry->buffer->DataAt(entry->body_offset + segment.cur_data_index()));
  if (!entry->received[index]) ++entry->received_count;
  entry->received[index] = true;
  if (entry->received_count < entry->received.size()) return true;

  const CSegmentPacketData message = Take(entry);
  CMsgPackage whole;
  size_t skipped = 0;
  whole.Parse(message.buffer->GetBytes(), &skipped);
  CPacketDispatch::Instance().OnDispatch(connection, whole);
  return true;
}

CSegmentPacketDataMgr::Entry CSegmentPacketDataMgr::FindOrStart(
    IConnection& connection, const CMsgPackage& package, const NvrMsg::ReqPackageSegment& segment) {
  const auto found = std::find_if(messages_.rbegin(), messages_.rend(), [&](const auto& message) {
    return message.seq == package.GetSeq();
  });
  if (found != messages_.rend()) return std::prev(found.base());

  const std::string_view ext = package.GetExt();
  CSegmentPacketData message;
  message.seq = package.GetSeq();
  message.msg_id = segment.msg_id();
  message.deadline = connection.GetDataManager()->GetCurTime() + kReassemblyTimeoutMs;
  message.body_offset = PacketHeader::kSize + ext.size();
  message.body_length = segment.total_data_length();
  if (message.body_length > PacketHeader::kMaxTotalLength - message.body_offset) {
    return messages_.end();
  }
  message.received.resize(segment.segment_count());
  message.buffer =
      CPacketObjectPool::Instance().GetPacket(message.body_offset + message.body_length);
  message.buffer->WriteHeader(static_cast<int>(message.msg_id), package.GetLinkId(), message.seq,
                              ext.size(), message.body_length);
  // Slices need not cover the body, and a pooled buffer still holds somebody else's bytes.
  char* const body = std::copy(ext.begin(), ext.end(), message.buffer->DataAt(PacketHeader::kSize));
  std::fill_n(body, message.body_length, 0);

  while (held_bytes_ + Footprint(message) > kMaxHeldBytes) {
    const CSegmentPacketData oldest = Take(messages_.begin());
    LOG_ERROR("Seg packet recv overflow : msgId=%d, segs=%zu, curSegCount=%zu, seq=%d",
              oldest.msg_id, oldest.received.size(), oldest.received_count, oldest.seq);
  }
  const auto entry = messages_.insert(messages_.end(), std::move(message));
  held_bytes_ += Footprint(*entry);
  return entry;
}

CSegmentPacketData CSegmentPacketDataMgr::Take(Entry entry) {
  held_bytes_ -= Footprint(*entry);
  CSegmentPacketData message = std::move(*entry);
  messages_.erase(entry);
  return message;
}

void CSegmentPacketDataMgr::OnTimeOut(IDataManager& /*worker*/, int64_t now) {
  while (!messages_.empty() && now >= messages_.front().deadline) {
    const CSegmentPacketData message = Take(messages_.begin());
    LOG_ERROR("Seg packet recv timeout : msgId=%d, segs=%zu, curSegCount=%zu, seq=%d",
              message.msg_id, message.received.size(), message.received_count, message.seq);
  }
}

int CPacketSegmentModule::Init() {
  HandleMsg(MSG_PACKAGE_SEGMENT, OnPackageSegment);
  return 0;
}

int CPacketSegmentModule::Execute(IDataManager& worker, int64_t now) {
  worker.GetThreadModDataMgr(ModDataKind::kSegments).Execute(worker, now);
  return 0;
}

int CPacketSegmentModule::OnPackageSegment(IConnection& connection, const CMsgPackage& package) {
  connection.GetDataManager()
      ->GetThreadModDataMgr(ModDataKind::kSegments)
      .GetOrCreate<CSegmentPacketDataMgr>(connection.GetId())
      .AddCheckPacket(connection, package);
  return 0;
}

bool CPacketSegmentModule::SendSegmented(IConnection& connection, int msg_id, const Message* body,
                                         uint32_t seq, uint32_t link_id, const Message* ext) {
  const auto bytes = [](const Message* message) {
    return message ? message->SerializePartialAsString() : std::string();
  };
  // Spares the copy of a body that SendSegmentedRaw would refuse anyway.
  if (body && body->ByteSizeLong() > PacketHeader::kMaxTotalLength) return false;
  return SendSegmentedRaw(connection, msg_id, bytes(body), seq, link_id, bytes(ext));
}

bool CPacketSegmentModule::SendSegmentedRaw(IConnection& connection, int msg_id,
                                            std::string_view body, uint32_t seq, uint32_t link_id,
                                            std::string_view ext) {
  NvrMsg::ReqExtentHeader header;
  if (body.empty() || ext.size() > PacketHeader::kMaxExtLength ||
      !SafeParseFromArray(header, ext)) {
    return false;
  }
  const size_t packets =
      DivideRoundingUp(body.size() + ext.size() + PacketHeader::kSize, connection.MaxPacketSize());
  const size_t chunk = DivideRoundingUp(body.size(), packets);
  // Rounding the chunk up can leave nothing for the last of the packets.
  const auto count = static_cast<uint32_t>(DivideRoundingUp(body.size(), chunk));

  NvrMsg::ReqPackageSegment& segment = *header.mutable_seg_info();
  segment.set_msg_id(static_cast<uint32_t>(msg_id));
  segment.set_total_data_length(static_cast<uint32_t>(body.size()));
  segment.set_segment_count(count);
  // The receiver makes room for the body behind the extension of whichever segment comes first,
  // and the last one's is the longest. Past that limit every peer drops the message unseen.
  segment.set_cur_data_index(static_cast<uint32_t>((count - 1) * chunk));
  segment.set_cur_segment_index(count - 1);
  if (body.size() > PacketHeader::kMaxTotalLength - PacketHeader::kSize - header.ByteSizeLong()) {
    return false;
  }
  std::string segment_ext;
  for (uint32_t index = 0; index < count; ++index) {
    segment.set_cur_data_index(static_cast<uint32_t>(index * chunk));
    segment.set_cur_segment_index(index);
    header.SerializePartialToString(&segment_ext);
    if (connection.GetSocketKind() == SocketKind::kUdp && index % kSegmentsPerYield == 0) {
      std::this_thread::yield();
    }
    if (!connection.SendMsg(MSG_PACKAGE_SEGMENT, body.substr(index * chunk, chunk), seq, link_id,
                            segment_ext)) {
      return false;
    }
  }
  return true;
}

}  // namespace pellix
