// A recorder that mostly behaves, and at random hangs up, stalls, stays silent, answers late or
// twice, and splits its writes. What it does send is always right.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "support/test_recorder.h"

namespace pellix::stress {

class UnrulyRecorder {
 public:
  UnrulyRecorder();
  ~UnrulyRecorder();

  uint16_t port() const { return recorder_.port(); }
  bool IsIdle() const { return recorder_.OpenLinks().empty(); }

 private:
  using Answer = std::function<void()>;

  // Gives the answer at some time or other, or not at all. False when it has hung up instead.
  bool Misbehave(const test::Request& request, const Answer& answer);
  void GiveLateAnswers();

  void OnRequest(const test::Request& request);
  void OnStart(const test::Request& start, int token, int data_id);
  void OnCapturedAudio(const test::Request& block);

  std::mutex mutex_;
  std::multimap<std::chrono::steady_clock::time_point, Answer> late_answers_;
  std::set<int> talk_links_;  // By server link id.
  std::atomic<bool> stopping_{false};
  test::TestRecorder recorder_;  // Its threads use all of the above.
  std::thread latecomer_;
};

}  // namespace pellix::stress
