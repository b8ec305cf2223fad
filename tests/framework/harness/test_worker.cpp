#include "framework/harness/test_worker.h"

#include <stdexcept>
#include <utility>

#include "framework/module/module_manager.h"
#include "framework/module/packet_dispatch.h"
#include "platform/clock.h"

namespace pellix::test {

TestWorker::TestWorker() {
  if (reactor_.SetOwner(*this) != 0) throw std::runtime_error("no reactor");
  SetCurTime(platform::TickMs());
}

void TestWorker::Tick(int wait_ms) {
  while (const ConnectionRef connection = handed_over_.Pop()) {
    if (AddToReactor(*connection)) {
      RaiseEvent(EVENT_CONNECTION_ATTACHED, {connection->GetFd(), connection.get()});
    }
  }
  tasks_.RunAll();
  CModuleManager::Instance().Execute(*this, GetCurTime());
  reactor_.Run(wait_ms, GetCurTime());
}

void TestWorker::Advance(int64_t ms) {
  platform::AdvanceClock(ms);
  SetCurTime(GetCurTime() + ms);
  Tick();
}

void TestWorker::Wake() {
  ++wake_count_;
  reactor_.Wake();
}

bool TestWorker::PostTask(RefPtr<CThreadEventTask> task) {
  tasks_.Push(std::move(task));
  Wake();
  return true;
}

bool TestWorker::AddConnectionToThread(IConnection& connection, int /*thread_index*/) {
  connection.SetDataManager(*this);
  handed_over_.Push(RefPtr(&connection));
  Wake();
  return true;
}

}  // namespace pellix::test
