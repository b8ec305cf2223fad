#include "sdk/runtime/sdk_worker_frame.h"

#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

#include "framework/base/file_log.h"
#include "framework/base/scope_exit.h"
#include "framework/module/module_manager.h"
#include "framework/module/packet_dispatch.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace pellix {
namespace {

constexpr int kOverloaded = 1 << 20;

}  // namespace

int CSdkWorkerFrame::Init() {
  if (const int result = reactor_.SetOwner(*this)) {
    std::printf("in thread Init Reactor  failed %d %s %d\r\n", result, "CSdkWorkerFrame::Init",
                __LINE__);
    return -1;
  }
  return 0;
}

void CSdkWorkerFrame::UnInit() {
  while (const ConnectionRef connection = pending_.Pop()) {
    static_cast<CConnection&>(*connection).DetachSocket();
  }
  reactor_.ClearAll();
  tasks_.ReleaseAll();
  CDataManager::UnInit();
}

void CSdkWorkerFrame::Wake() { reactor_.Wake(); }

bool CSdkWorkerFrame::PostTask(RefPtr<CThreadEventTask> task) {
  tasks_.Push(std::move(task));
  Wake();
  return true;
}

void CSdkWorkerFrame::Adopt(IConnection& connection) {
  connection.SetDataManager(*this);
  ++pending_count_;
  pending_.Push(RefPtr(&connection));
  Wake();
}

int CSdkWorkerFrame::GetLoad() const {
  return pending_count_ + reactor_.Count() + (exports_in_progress_ > 0 ? kOverloaded : 0);
}

void CSdkWorkerFrame::Execute(int64_t now) {
  LOG_INFO("thread index=%d id=%d, this=%p", index_, platform::ThreadId(), Address(this));
  for (; !IsStopRequested(); now = platform::TickMs()) {
    try {
      RunPass(now);
    } catch (...) {
      LOG_FATAL("CSdkWorkerFrame::Execute exception occur: %d %d", errno, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (index_ == 0) CGlobalCounter::Instance().LogAllCounterInfo();
}

void CSdkWorkerFrame::RunPass(int64_t now) {
  if (now >= next_tick_) {
    // Ticks lie on one grid for all workers. Missed ones are skipped, a timer of one tick never
    // slips to two, and an idle process wakes its CPU once a tick instead of once for each worker.
    const int64_t tick = now - now % kTickMs;
    next_tick_ = tick + kTickMs;
    CModuleManager::Instance().Execute(*this, tick);
  }
  TakePendingConnections();
  tasks_.RunAll();
  reactor_.Run(static_cast<int>(next_tick_ - now), now);
}

void CSdkWorkerFrame::TakePendingConnections() {
  while (const ConnectionRef connection = pending_.Pop()) {
    const ScopeExit counted([this] { --pending_count_; });
    RaiseEvent(EVENT_CONNECTION_ATTACHED, {connection->GetFd(), connection.get(), 0, this});
    reactor_.AddConnection(*connection);
  }
}

}  // namespace pellix
