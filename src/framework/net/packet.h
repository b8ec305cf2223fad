// An owned buffer that holds one packet, and the pool that recycles such buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/counters.h"
#include "framework/base/crit_sec.h"
#include "framework/base/singleton.h"
#include "framework/module/msg_package.h"

namespace pellix {

// One thread at a time. The buffer starts out with whatever it held before.
class CPacket {
 public:
  explicit CPacket(size_t capacity);

  size_t Capacity() const { return capacity_; }
  // The packet, less what DropFront took.
  std::string_view GetBytes() const { return {buffer_.get() + start_, end_ - start_}; }
  // `offset` is at most the capacity.
  char* DataAt(size_t offset) { return buffer_.get() + offset; }

  // These three fail when the packet does not fit the buffer, or its extension the header.
  // WriteHeader leaves it to the caller to put the extension and the body in place.
  bool WriteHeader(int msg_id, uint32_t link_id, uint32_t seq, size_t ext_len, size_t body_len);
  bool WritePacket(int msg_id, uint32_t link_id, uint32_t seq, std::string_view body,
                   std::string_view ext);
  bool CopyFrom(const CMsgPackage& package);

  // Forgets the bytes that a partial send has written.
  void DropFront(size_t count);

 private:
  const size_t capacity_;
  const std::unique_ptr<char[]> buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
  IClassCounter class_counter_;
};

struct ReturnToPacketPool {
  void operator()(CPacket* packet) const;
};
using PacketPtr = std::unique_ptr<CPacket, ReturnToPacketPool>;

// Any thread.
class CPacketObjectPool : public ISingleton<CPacketObjectPool> {
 public:
  static constexpr size_t kSmallCapacity = 0x8000;
  static constexpr size_t kLargeCapacity = 204800;

  // A buffer of at least `size` bytes; null for more than a packet can hold.
  PacketPtr GetPacket(size_t size);
  void ReleasePacket(std::unique_ptr<CPacket> packet);

 private:
  class FreeList {
   public:
    explicit FreeList(size_t limit) : limit_(limit) { packets_.reserve(limit); }
    // The one used last, whose memory is still warm.
    PacketPtr Take();
    void Put(std::unique_ptr<CPacket> packet);

   private:
    const size_t limit_;
    CCritSec lock_;
    std::vector<std::unique_ptr<CPacket>> packets_;
  };

  FreeList small_{1024};
  FreeList large_{128};
};

}  // namespace pellix
