/*
 * Collects the evidence of a run and ends the process at the first fault. Counts register
 * themselves in a table during static initialisation. A TimedCall claims an entry in a second
 * table for as long as a library call lasts, and the detached watchdog thread scans that table
 * about once a second for deadlines that have passed. Judge sorts each result into the counts, and
 * AdaptTimeOut sets the time-out for the next round from two of them.
 */
#include "stress/referee.h"

#include <pellix/pellix.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "support/wait.h"

namespace pellix::stress {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kFirstToken = 1'000'000;
constexpr milliseconds kLongestTimeOut = 8 * kTimeOut;
// What the watchdog allows for the turns of the other callers of a login, in time-outs.
constexpr int kTurnsAllowed = 20;

struct Tally {
  const char* name;
  std::atomic<uint64_t> value;
};
// Static storage is zeroed before any constructor runs, so Count objects in any source file may
// register in any order.
std::array<Tally, 64> g_tallies;
size_t g_tally_count = 0;

struct Watch {
  std::atomic<const char*> name;     // Null while the entry is free.
  std::atomic<int64_t> deadline_ms;  // 0 for none.
};
std::array<Watch, 128> g_watches;  // More than there are threads that call the library.
std::atomic<milliseconds> g_longest_call{0ms};
std::atomic<milliseconds> g_time_out{kTimeOut};

const Count kSuccesses("calls_that_succeeded");
const Count kTimeOuts("calls_timed_out");
const Count kLostLinks("calls_that_lost_their_link");
const Count kStaleIds("calls_with_stale_ids");

int64_t NowMs() { return steady_clock::now().time_since_epoch() / 1ms; }

}  // namespace

milliseconds TimeOut() { return g_time_out.load(kRelaxed); }

// For 100 successes in the round, 9 time-outs give 90 < 100 and the machine keeps up; 10 give 100
// < 100, which is false, and the time-out jumps to 3200 ms. It then halves once per good round,
// 1600, 800, 400, and stays there. The statics are plain, so only one thread may call this.
void AdaptTimeOut() {
  // The recorder's own misbehaviour accounts for far fewer.
  constexpr uint64_t kSuccessesPerTimeOut = 10;
  static uint64_t successes_before = 0;
  static uint64_t time_outs_before = 0;
  // The counter is read twice here, so the difference is exact only while no call is being judged.
  const uint64_t successes =
      kSuccesses.value() - std::exchange(successes_before, kSuccesses.value());
  const uint64_t time_outs = kTimeOuts.value() - std::exchange(time_outs_before, kTimeOuts.value());
  const bool keeps_up = time_outs * kSuccessesPerTimeOut < successes;
  g_time_out = keeps_up ? std::max(TimeOut() / 2, kTimeOut) : kLongestTimeOut;
}

void Fail(const std::string& fault) {
  Count::PrintAll();
  std::fflush(stdout);
  std::fprintf(stderr, "FAILED: %s\n", fault.c_str());
  // _Exit runs no destructors or exit handlers, which could block on threads that still work;
  // hence the explicit flush above.
  std::_Exit(EXIT_FAILURE);
}

int NewToken() {
  static std::atomic<int> next{kFirstToken};
  return next.fetch_add(1, kRelaxed);
}

// at() throws for a 65th count instead of writing past the table.
Count::Count(const char* name) : index_(g_tally_count++) { g_tallies.at(index_).name = name; }

void Count::operator++() const { g_tallies[index_].value.fetch_add(1, kRelaxed); }

uint64_t Count::value() const { return g_tallies[index_].value; }

void Count::PrintAll() {
  for (size_t i = 0; i < g_tally_count; ++i) {
    std::printf("%s %s\n", g_tallies[i].name, std::to_string(g_tallies[i].value).c_str());
  }
}

const char* Count::FindZero() {
  for (size_t i = 0; i < g_tally_count; ++i) {
    if (g_tallies[i].value == 0) return g_tallies[i].name;
  }
  return nullptr;
}

TimedCall::TimedCall(const char* name, milliseconds waits) : name_(name) {
  // The only ordering here, among the successive users of one entry; a thread keeps to its own.
  static std::atomic<size_t> threads_seen{0};
  // Thread number 129 starts its search at entry 1, since 129 % 128 = 1. If that entry is taken,
  // it tries the next one, and it spins while the table is full.
  thread_local const size_t first_choice = threads_seen.fetch_add(1, kRelaxed);
  for (watch_ = first_choice % g_watches.size();; watch_ = (watch_ + 1) % g_watches.size()) {
    const char* free = nullptr;
    if (g_watches[watch_].name.compare_exchange_strong(free, name)) break;
  }
  const milliseconds limit = waits + kTurnsAllowed * TimeOut() + test::kDeadline;
  g_watches[watch_].deadline_ms.store(NowMs() + limit.count(), kRelaxed);
}

TimedCall::~TimedCall() {
  // The deadline goes before the name, so that the next owner of the entry does not inherit an old
  // deadline.
  g_watches[watch_].deadline_ms.store(0, kRelaxed);
  g_watches[watch_].name = nullptr;

  const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start_);
  milliseconds longest = Longest();
  // A failed exchange reloads `longest`, so the loop also ends when another thread has stored a
  // longer call.
  while (took > longest && !g_longest_call.compare_exchange_weak(longest, took, kRelaxed)) {
  }
}

int TimedCall::Judge(int result, int token) const {
  switch (result) {
    case PELLIX_OK:
      ++kSuccesses;
      break;
    case PELLIX_ERR_WAIT_TIMEOUT:
      ++kTimeOuts;
      break;
    case PELLIX_ERR_SEND_FAILED:
    case PELLIX_ERR_LINK_CLOSED:
      ++kLostLinks;
      break;
    case PELLIX_ERR_NO_CONNECTION:
      ++kStaleIds;
      break;
    default:
      if (result == token) break;
      // Tokens start at kFirstToken, so a wrong result that large must be some other request's
      // token.
      Fail(std::string(name_) + " gave " + std::to_string(result) +
           (result >= kFirstToken ? ", the answer to another request" : ""));
  }
  return result;
}

void TimedCall::StartWatchdog() {
  std::thread([] {
    for (;; std::this_thread::sleep_for(1s)) {
      for (const Watch& watch : g_watches) {
        const char* const name = watch.name.load(kRelaxed);
        const int64_t deadline = watch.deadline_ms.load(kRelaxed);
        if (name && deadline != 0 && NowMs() > deadline) Fail(std::string(name) + " hangs");
      }
    }
  }).detach();
}

milliseconds TimedCall::Longest() { return g_longest_call.load(kRelaxed); }

}  // namespace pellix::stress
