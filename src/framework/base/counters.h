// Statistics: process-wide, per thread and per class. Counting takes no lock and no memory.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/base/singleton.h"

namespace pellix {

enum Counter : uint32_t {
  kTcpConnectCnt,
  kAsyncConnectedCnt,
  kTcpRecvCnt,
  kTcpRecBytes,
  kTcpSendCnt,
  kTcpSendBytes,
  kTcpCloseCnt,
  kUdpCloseCnt,
  kUdpRecvCnt,
  kUdpRecvBytes,
  kUdpSendCnt,
  kUdpSendBytes,
  kSelectRunCnt,
  kReactorRunCnt,
  kWorkerRunCnt,
  kWorkerTimeOutCnt,
  kPackGetdCnt,
  kPackReuseCnt,
  kPackNewCnt,
  kPackDeleteCnt,
  kConnGetCnt,
  kConnReuseCnt,
  kMsgSendCnt,
  kMsgRecvCnt,
  kSendWaitCnt,
  kSendPartCnt,
  kSendOKCnt,
  kSendDelayCnt,
  kConnFreeCnt,
  kConnBusyCnt,
  kPackFreeCnt,
  kPackBusyCnt,
  kRecvPackDataCnt,
  kLostPackDataCnt,
  kReportedCounters,
  // Not counts but a worker's timers: when its next heartbeat scan and clean step are due.
  kHeartbeatTime,
  kDataCleanTime,
  kCounterSlots,
};

// An index beyond the slots reads as 0 and changes nothing.
class IThreadCounter {
 public:
  virtual ~IThreadCounter() = default;
  virtual int64_t GetCount(uint32_t index) const = 0;
  virtual void SetCount(uint32_t index, int64_t value) = 0;
  virtual int64_t AddCount(uint32_t index, int64_t delta) = 0;
  virtual void LogAllCounterInfo() const {}
};

// Any thread.
class CGlobalCounter final : public IThreadCounter, public ISingleton<CGlobalCounter> {
 public:
  int64_t GetCount(uint32_t index) const override {
    return index < kCounterSlots ? slots_[index].load(std::memory_order_relaxed) : 0;
  }
  void SetCount(uint32_t index, int64_t value) override {
    if (index < kCounterSlots) slots_[index].store(value, std::memory_order_relaxed);
  }
  // Returns the value before the addition.
  int64_t AddCount(uint32_t index, int64_t delta) override {
    return index < kCounterSlots ? slots_[index].fetch_add(delta, std::memory_order_relaxed) : 0;
  }
  void LogAllCounterInfo() const override;

 private:
  std::array<std::atomic<int64_t>, kCounterSlots> slots_{};
};

inline void Count(Counter counter, int64_t delta = 1) {
  CGlobalCounter::Instance().AddCount(counter, delta);
}

// Its own thread only.
class CThreadCounter final : public IThreadCounter {
 public:
  int64_t GetCount(uint32_t index) const override {
    return index < kCounterSlots ? slots_[index] : 0;
  }
  void SetCount(uint32_t index, int64_t value) override {
    if (index < kCounterSlots) slots_[index] = value;
  }
  // Adds only what is positive, and returns the new value.
  int64_t AddCount(uint32_t index, int64_t delta) override {
    return index < kCounterSlots && delta > 0 ? slots_[index] += delta : 0;
  }

  // Uses the slot as a timer: true, at most once every `period_ms`.
  bool IsDue(Counter timer, int64_t now, int64_t period_ms);

 private:
  std::array<int64_t, kCounterSlots> slots_{};
};

enum class ClassId : uint32_t { kConnection = 0, kPacket = 3, kDataLinkData = 4, kThreadData = 5 };

// How many objects of each counted class were made and destroyed; read from a crash dump or a
// debugger. Any thread.
class CClassCounter : public ISingleton<CClassCounter> {
 public:
  struct Entry {
    std::atomic<const char*> name{nullptr};
    std::atomic<size_t> object_size{0};
    std::atomic<int64_t> constructed{0};
    std::atomic<int64_t> destroyed{0};
    std::atomic<int64_t> bytes_constructed{0};
    std::atomic<int64_t> bytes_destroyed{0};
  };

  void AddNew(ClassId id, const char* name, size_t size);
  void AddDelete(ClassId id, size_t size);

  // Null for an id beyond the table.
  Entry* Find(ClassId id);

 private:
  std::array<Entry, 13> entries_;
};

// A member that counts the object it is part of.
class IClassCounter {
 public:
  IClassCounter(ClassId id, const char* name, size_t size) : id_(id), size_(size) {
    CClassCounter::Instance().AddNew(id, name, size);
  }
  IClassCounter(const IClassCounter&) = delete;
  IClassCounter& operator=(const IClassCounter&) = delete;
  ~IClassCounter() { CClassCounter::Instance().AddDelete(id_, size_); }

 private:
  const ClassId id_;
  const size_t size_;
};

}  // namespace pellix
