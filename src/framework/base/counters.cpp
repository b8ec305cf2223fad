#include "framework/base/counters.h"

#include <iterator>
#include <string>

#include "framework/base/file_log.h"

namespace pellix {
namespace {

// clang-format off
constexpr const char* kCounterNames[] = {
    "TcpConnectCnt", "AsyncConnectedCnt", "TcpRecvCnt", "TcpRecBytes", "TcpSendCnt",
    "TcpSendBytes", "tcpCloseCnt", "UdpCloseCnt", "", "UdpRecvBytes", "UdpSendCnt", "UdpSendBytes",
    "SelectRunCnt", "ReactorRunCnt", "WorkerRunCnt", "WorkerTimeOutCnt", "PackGetdCnt",
    "PackReuseCnt", "PackNewCnt", "PackDeleteCnt", "ConnGetCnt", "ConnReuseCnt", "MsgSendCnt",
    "MsgRecvCnt", "SendWaitCnt", "SendPartCnt", "SendOKCnt", "SendDelayCnt", "ConnFreeCnt",
    "ConnBusyCnt", "PackFreeCnt", "PackBusyCnt", "RecvPackDataCnt", "LostPackDataCnt"};
// clang-format on
static_assert(std::size(kCounterNames) == kReportedCounters);

}  // namespace

void CGlobalCounter::LogAllCounterInfo() const {
  std::string text;
  for (uint32_t index = 0; index < kReportedCounters; ++index) {
    const int64_t value = GetCount(index);
    if (value == 0) continue;
    text += text.empty() ? "=================log counter info=================\r\n" : ",";
    text += kCounterNames[index] + ("=" + std::to_string(static_cast<int32_t>(value)));
  }
  if (!text.empty()) LOG_TRACE("%s", text.c_str());
}

bool CThreadCounter::IsDue(Counter timer, int64_t now, int64_t period_ms) {
  if (now <= GetCount(timer)) return false;
  SetCount(timer, now + period_ms);
  return true;
}

CClassCounter::Entry* CClassCounter::Find(ClassId id) {
  const auto index = static_cast<size_t>(id);
  return index < entries_.size() ? &entries_[index] : nullptr;
}

void CClassCounter::AddNew(ClassId id, const char* name, size_t size) {
  Entry* const entry = Find(id);
  if (!entry) return;
  if (entry->constructed++ == 0) {
    entry->name = name;
    entry->object_size = size;
  }
  entry->bytes_constructed += static_cast<int64_t>(size);
}

void CClassCounter::AddDelete(ClassId id, size_t size) {
  Entry* const entry = Find(id);
  if (!entry) return;
  ++entry->destroyed;
  entry->bytes_destroyed += static_cast<int64_t>(size);
}

}  // namespace pellix
