// pellix_stress <seconds>
//
// Works the library against a misbehaving recorder, in rounds. After each round everything is
// logged out, and the process must be back where it was. The last round clears the library in
// mid-work.

#include <pellix/pellix.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "stress/client.h"
#include "stress/referee.h"
#include "stress/resources.h"
#include "stress/sound_card.h"
#include "stress/unruly_recorder.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace pellix::stress {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kLeastRounds = 4;
constexpr milliseconds kLongestRound = 15s;
// A loaded machine gets this much longer to do everything at least once.
constexpr milliseconds kLongestOvertime = 120s;
// The pools follow the highest load so far, so they go on creeping up a little.
constexpr size_t kPoolCreepBytes = 16 * 1024 * 1024;
constexpr int kNoLog = -1;
constexpr int kFullestLog = 8;

class Run {
 public:
  void Round(milliseconds length) {
    {
      const UnrulyRecorder recorder;
      client_.Begin(recorder.port());
      std::this_thread::sleep_for(length);
      client_.End();
      AdaptTimeOut();
      client_.LogOutOfAll();
      Require(test::WaitUntil(Stream::AreEndsBalanced), "an end callback did not fire just once");
      Require(test::WaitUntil([&] { return sound_card_.IsOff(); }), "the audio was left on");
      // Before the recorder hangs up, which would close what the library has forgotten.
      Require(test::WaitUntil([&] { return recorder.IsIdle(); }), "a link was left open");
    }
    Require(test::WaitUntil([&] { return CountDescriptors() <= descriptors_ + kLogFiles; }),
            "descriptors leak");
    Require(test::WaitUntil([&] { return CountThreads() <= threads_; }), "threads leak");
    heap_.push_back(HeapBytes());
    std::printf("round %zu: %zu descriptors, %zu threads, %zu KiB\n", heap_.size(),
                CountDescriptors(), CountThreads(), heap_.back() / 1024);
    std::fflush(stdout);
  }

  int rounds() const { return static_cast<int>(heap_.size()); }

  // A leak lifts even the lowest of the late figures above the highest of the early ones.
  void RequireSteadyMemory() const {
    const size_t part = (heap_.size() + 2) / 3;
    const size_t early = *std::max_element(heap_.begin(), heap_.begin() + part);
    const size_t late = *std::min_element(heap_.end() - part, heap_.end());
    Require(late <= early + kPoolCreepBytes, "memory keeps growing");
  }

  void ClearInMidWork() {
    const UnrulyRecorder recorder;
    client_.Begin(recorder.port());
    std::this_thread::sleep_for(1s);
    Stream::ExpectClear();
    {
      const TimedCall call("Pellix_Clear", test::kDeadline);
      Pellix_Clear();
    }
    client_.End();
  }

 private:
  static constexpr size_t kLogFiles = 1;

  SoundCard sound_card_;
  Client client_;
  const size_t descriptors_ = CountDescriptors();
  const size_t threads_ = CountThreads();
  std::vector<size_t> heap_;  // After each round.
};

void Stress(milliseconds duration) {
  TimedCall::StartWatchdog();
  Require(Pellix_Initate() == PELLIX_OK, "the library did not start");
  // Never destroyed: a worker that was busy in a callback may outlast Pellix_Clear.
  static Run& run = *new Run;
  const auto start = steady_clock::now();
  const auto elapsed = [start] { return steady_clock::now() - start; };

  // The log lines read shared state too, but would fill the disk in a long run.
  const test::TempFolder logs;
  Pellix_InitLog(logs.PathOf("log-").c_str(), kNoLog, kFullestLog);
  run.Round(1s);
  Pellix_InitLog(nullptr, kNoLog, kNoLog);

  while (elapsed() < duration || run.rounds() < kLeastRounds || Count::FindZero()) {
    if (const char* missing = Count::FindZero();
        missing && elapsed() > duration + kLongestOvertime) {
      Fail(std::string("there were no ") + missing);
    }
    run.Round(std::min(duration / (kLeastRounds + 1), kLongestRound));
  }
  run.RequireSteadyMemory();
  run.ClearInMidWork();

  Count::PrintAll();
  std::printf("longest_call_ms %d\nseconds %d\nPASSED\n",
              static_cast<int>(TimedCall::Longest().count()), static_cast<int>(elapsed() / 1s));
}

}  // namespace
}  // namespace pellix::stress

int main(int argc, char** argv) {
  const int seconds = argc == 2 ? std::atoi(argv[1]) : 0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: pellix_stress <seconds>\n");
    return EXIT_FAILURE;
  }
  pellix::stress::Stress(std::chrono::seconds(seconds));
}
