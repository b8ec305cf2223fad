// A thread that runs Execute again and again until it is stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <thread>

#include "framework/base/crit_sec.h"

namespace pellix {

// Its owner calls Start and Stop, and deletes it only after a Stop that returned true.
class CBaseThread {
 public:
  virtual ~CBaseThread() = default;

  // The longest pause between two calls of Execute. Before Start.
  void SetWait(int interval_ms) { interval_ = std::chrono::milliseconds(interval_ms); }
  // False when the system has no thread to give.
  bool Start();

  // Any thread: cuts the pause short.
  void Signal();
  // Any thread: asks without waiting.
  void RequestStop();
  // Asks, and waits a second and a half. False when the thread is still running, which includes a
  // call from the thread itself: it is never killed, since it may hold locks, so the object and all
  // that it uses must then stay for good.
  bool Stop();

  virtual int GetLoad() const { return 0; }
  // The one that is running the caller; null on the application's threads.
  static CBaseThread* Current();

 protected:
  virtual void Execute(int64_t now) = 0;
  // Interrupts whatever Execute is waiting for.
  virtual void OnStopRequested() {}

  bool IsStopRequested() const { return stop_; }

 private:
  void ThreadProc();
  void Loop();

  std::chrono::milliseconds interval_ = std::chrono::hours(24);
  std::thread thread_;
  std::atomic<uint32_t> os_thread_id_{0};
  std::atomic<bool> stop_{false};
  bool left_running_ = false;

  CCritSec lock_;
  std::condition_variable changed_;
  bool signalled_ = false;
  bool exited_ = false;
};

}  // namespace pellix
