// The worker threads.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "framework/module/data_manager.h"

namespace pellix {

// GetThread and GetMinLoadThread from any thread; the rest while no connection is being opened.
template <class Worker>
class CThreadArrayMgr {
 public:
  explicit CThreadArrayMgr(size_t capacity) : capacity_(capacity) {}

  // The number of workers started, which falls short when the system runs out of threads or
  // descriptors. A second call starts none.
  int InitThreadArray(IDataManager& main_frame) {
    if (!workers_.empty()) return 0;
    workers_.reserve(capacity_);
    for (size_t attempt = 0; attempt < capacity_; ++attempt) {
      auto worker = std::make_unique<Worker>(main_frame, static_cast<int>(workers_.size()));
      // One worker that could not be set up is no reason to go without the others. It is left out,
      // so that it is never given a connection.
      if (const int result = worker->Init()) {
        std::printf("InitThread Init failed: %d\r\n", result);
        continue;
      }
      worker->Signal();
      if (!worker->Start()) break;
      workers_.push_back(std::move(worker));
    }
    return static_cast<int>(workers_.size());
  }

  // Null for an index that names no worker.
  Worker* GetThread(int index) const {
    return index >= 0 && static_cast<size_t>(index) < workers_.size() ? workers_[index].get()
                                                                      : nullptr;
  }

  // The first of those with the fewest connections; null when there is no worker.
  Worker* GetMinLoadThread() const {
    Worker* best = nullptr;
    int best_load = 0;
    for (const auto& worker : workers_) {
      const int load = worker->GetLoad();
      if (load <= 0) return worker.get();
      if (!best || load < best_load) {
        best = worker.get();
        best_load = load;
      }
    }
    return best;
  }

  void RequestStop() {
    for (const auto& worker : workers_) worker->RequestStop();
  }

  // False when a worker did not end. DestroyAll must then not follow.
  bool StopAll() {
    RequestStop();
    bool all_ended = true;
    for (const auto& worker : workers_) all_ended &= worker->Stop();
    return all_ended;
  }

  void DestroyAll() { workers_.clear(); }

 private:
  const size_t capacity_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace pellix
