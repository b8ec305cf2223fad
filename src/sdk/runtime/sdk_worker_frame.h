// One worker thread: a reactor, the connections and tasks handed to it, and the tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/module/base_thread.h"
#include "framework/module/data_manager.h"
#include "framework/module/hand_over_queue.h"
#include "framework/net/select_reactor.h"

namespace pellix {

using CPendingConnQueue = HandOverQueue<IConnection>;

class CSdkWorkerFrame final : public CDataManager, public CBaseThread {
 public:
  CSdkWorkerFrame(IDataManager& main_frame, int index) : main_frame_(main_frame), index_(index) {}
  ~CSdkWorkerFrame() override { UnInit(); }

  // The worker that is running the caller; null on other threads.
  static CSdkWorkerFrame* Current() {
    return dynamic_cast<CSdkWorkerFrame*>(CBaseThread::Current());
  }

  // ---- While the thread does not run ----
  int Init() override;
  void UnInit() override;

  // ---- Any thread ----
  int GetThreadId() const override { return index_; }
  bool IsOwnThread() const override { return CBaseThread::Current() == this; }
  void Wake() override;
  bool PostTask(RefPtr<CThreadEventTask> task) override;
  bool AddConnectionToThread(IConnection& connection, int thread_index) override {
    return main_frame_.AddConnectionToThread(connection, thread_index);
  }
  void Adopt(IConnection& connection);
  // Its connections, those still queued included.
  int GetLoad() const override;

  // ---- Its own thread ----
  // One turn of the loop: the tick if it is due, the queues, then the sockets.
  void RunPass(int64_t now);
  IReactor* GetReactor() override { return &reactor_; }
  // A callback has called into the library, and may wait there for a new connection. This worker
  // could not serve that connection, so it counts as overloaded meanwhile.
  void EnterExport() { ++exports_in_progress_; }
  void LeaveExport() { --exports_in_progress_; }

 private:
  void Execute(int64_t now) override;
  void OnStopRequested() override { reactor_.Wake(); }
  void TakePendingConnections();

  IDataManager& main_frame_;
  const int index_;
  int64_t next_tick_ = 0;
  CSelectReactor reactor_;
  CPendingConnQueue pending_;
  std::atomic<int> pending_count_{0};
  CThreadEventTaskQueue tasks_;
  std::atomic<int> exports_in_progress_{0};
};

}  // namespace pellix
