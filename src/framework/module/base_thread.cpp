#include "framework/module/base_thread.h"

#include <cstdio>
#include <system_error>

#include "framework/base/file_log.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace pellix {
namespace {

constexpr std::chrono::milliseconds kStopWait{1500};

thread_local CBaseThread* current_thread = nullptr;

}  // namespace

CBaseThread* CBaseThread::Current() { return current_thread; }

bool CBaseThread::Start() {
  try {
    thread_ = std::thread(&CBaseThread::ThreadProc, this);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void CBaseThread::Signal() {
  const CAutoCritSec guard(lock_);
  signalled_ = true;
  changed_.notify_all();
}

void CBaseThread::RequestStop() {
  stop_ = true;
  Signal();
  OnStopRequested();
}

bool CBaseThread::Stop() {
  if (Current() == this) return false;
  if (!thread_.joinable()) return !left_running_;

  RequestStop();
  std::unique_lock guard(lock_);
  left_running_ = !changed_.wait_for(guard, kStopWait, [this] { return exited_; });
  guard.unlock();
  std::printf("stop thread %d by th=%d, m_bTermited:%d\r\n", platform::ThreadId(),
              os_thread_id_.load(), !left_running_);

  if (left_running_) {
    LOG_FATAL("thread %d did not end and is left running", os_thread_id_.load());
    thread_.detach();
    return false;
  }
  thread_.join();
  return true;
}

void CBaseThread::ThreadProc() {
  platform::BlockAsyncSignals();
  os_thread_id_ = platform::ThreadId();
  current_thread = this;
  Loop();

  const CAutoCritSec guard(lock_);
  exited_ = true;
  changed_.notify_all();
}

void CBaseThread::Loop() {
  do {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, interval_, [this] { return signalled_; });
    signalled_ = false;
    guard.unlock();
    Execute(platform::TickMs());
  } while (!stop_);
}

}  // namespace pellix
