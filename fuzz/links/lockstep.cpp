#include "fuzz/links/lockstep.h"

#include <pthread.h>

#include <utility>

#include "fuzz/target.h"
#include "platform/clock.h"
#include "platform/poller.h"
#include "sdk/runtime/sdk_worker_frame.h"

namespace pellix::fuzz::lockstep {
namespace {

using Clock = std::chrono::steady_clock;
using Era = std::chrono::duration<int64_t, std::ratio<600>>;
using PollEntries = std::vector<platform::PollEntry>;

Clock::time_point now{Era(1)};
CSdkWorkerFrame* worker = nullptr;
bool in_worker = false;
bool has_work = false;
std::function<bool()> while_waiting;

}  // namespace

bool RunWorker() {
  in_worker = true;
  int passes = 0;
  do {
    worker->RunPass(platform::TickMs());
    ++passes;
  } while (std::exchange(has_work, false));
  in_worker = false;
  return passes > 1;
}

void AdvanceClock(std::chrono::milliseconds time) { now += time; }

void StartNewEra() { now = std::chrono::ceil<Era>(now) + Era(1); }

void WhileWaiting(std::function<bool()> act) { while_waiting = std::move(act); }

// The diversions. A member function's object is its first argument.

Clock::time_point Now() asm("__wrap_" CLOCK_NOW);
Clock::time_point Now() { return now; }

// The library makes do with the workers that it could start.
bool StartThread(CBaseThread* thread) asm("__wrap_" THREAD_START);
bool StartThread(CBaseThread* thread) {
  if (worker) return false;
  worker = static_cast<CSdkWorkerFrame*>(thread);
  return true;
}

CBaseThread* CurrentThread() asm("__wrap_" THREAD_CURRENT);
CBaseThread* CurrentThread() { return in_worker ? worker : nullptr; }

void Wake(platform::Poller*) asm("__wrap_" POLLER_WAKE);
void Wake(platform::Poller*) { has_work = true; }

int RealPoll(platform::Poller*, PollEntries&, int timeout_ms) asm("__real_" POLLER_WAIT);
int Poll(platform::Poller*, PollEntries&, int timeout_ms) asm("__wrap_" POLLER_WAIT);
int Poll(platform::Poller* poller, PollEntries& entries, int /*timeout_ms*/) {
  const int ready = RealPoll(poller, entries, 0);
  has_work |= ready > 0;
  return ready;
}

// To the caller it is a spurious wake-up, after which it looks at its condition and at the clock.
int Wait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*) asm("__wrap_" TIMED_WAIT);
int Wait(pthread_cond_t*, pthread_mutex_t* mutex, clockid_t, const timespec* deadline) {
  pthread_mutex_unlock(mutex);
  if (in_worker || !while_waiting()) {
    now = std::max(now, Clock::time_point(std::chrono::seconds(deadline->tv_sec) +
                                          std::chrono::nanoseconds(deadline->tv_nsec)));
  }
  return pthread_mutex_lock(mutex);
}

// The library survives an exception, but short of memory it has no reason for one.
void Catch(void*) asm("__wrap_" BEGIN_CATCH);
void Catch(void*) { Check(false, "no input leads to an exception"); }

}  // namespace pellix::fuzz::lockstep
