#include "framework/net/packet.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace pellix {

CPacket::CPacket(size_t capacity)
    : capacity_(capacity),
      buffer_(new char[capacity]),
      class_counter_(ClassId::kPacket, "CPacket", sizeof(CPacket) + capacity) {}

bool CPacket::WriteHeader(int msg_id, uint32_t link_id, uint32_t seq, size_t ext_len,
                          size_t body_len) {
  if (ext_len > PacketHeader::kMaxExtLength) return false;
  const size_t total = PacketHeader::kSize + ext_len + body_len;
  if (total > capacity_) {
    std::printf("=========> error packet size:%d < %d\r\n", static_cast<int>(capacity_),
                static_cast<int>(total));
    return false;
  }
  const PacketHeader header{static_cast<uint32_t>(total), static_cast<uint16_t>(ext_len),
                            static_cast<uint16_t>(msg_id), link_id, seq};
  header.Write(buffer_.get());
  start_ = 0;
  end_ = total;
  return true;
}

bool CPacket::WritePacket(int msg_id, uint32_t link_id, uint32_t seq, std::string_view body,
                          std::string_view ext) {
  if (!WriteHeader(msg_id, link_id, seq, ext.size(), body.size())) return false;
  char* const body_start = std::copy(ext.begin(), ext.end(), DataAt(PacketHeader::kSize));
  std::copy(body.begin(), body.end(), body_start);
  return true;
}

bool CPacket::CopyFrom(const CMsgPackage& package) {
  return WritePacket(package.GetMsgId(), package.GetLinkId(), package.GetSeq(), package.GetBody(),
                     package.GetExt());
}

void CPacket::DropFront(size_t count) {
  if (count < end_ - start_) start_ += count;
}

void ReturnToPacketPool::operator()(CPacket* packet) const {
  CPacketObjectPool::Instance().ReleasePacket(std::unique_ptr<CPacket>(packet));
}

PacketPtr CPacketObjectPool::FreeList::Take() {
  const CAutoCritSec guard(lock_);
  if (packets_.empty()) return nullptr;
  PacketPtr packet(packets_.back().release());
  packets_.pop_back();
  return packet;
}

void CPacketObjectPool::FreeList::Put(std::unique_ptr<CPacket> packet) {
  Count(kPackReuseCnt);
  const CAutoCritSec guard(lock_);
  if (packets_.size() < limit_) packets_.push_back(std::move(packet));
}

PacketPtr CPacketObjectPool::GetPacket(size_t size) {
  if (size > PacketHeader::kMaxTotalLength) return nullptr;
  if (size <= kSmallCapacity) {
    Count(kPackGetdCnt);
    PacketPtr packet = small_.Take();
    return packet ? std::move(packet) : PacketPtr(new CPacket(kSmallCapacity));
  }
  if (size <= kLargeCapacity) {
    if (PacketPtr packet = large_.Take()) {
      Count(kPackGetdCnt);
      return packet;
    }
    // Worth a buffer that can be pooled only if it fills half of it.
    if (size > kLargeCapacity / 2) size = kLargeCapacity;
  }
  Count(kPackNewCnt);
  return PacketPtr(new CPacket(size));
}

void CPacketObjectPool::ReleasePacket(std::unique_ptr<CPacket> packet) {
  if (packet->Capacity() == kSmallCapacity) {
    small_.Put(std::move(packet));
  } else if (packet->Capacity() == kLargeCapacity) {
    large_.Put(std::move(packet));
  } else {
    Count(kPackDeleteCnt);
  }
}

}  // namespace pellix
