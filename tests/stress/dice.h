// Random choices, from any thread. No seed is kept: the schedule of the threads would not repeat.
#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <thread>
#include <utility>

namespace pellix::stress {

// From 0 to `count` - 1.
inline size_t Below(size_t count) {
  thread_local std::minstd_rand random(std::random_device{}());
  return random() % count;
}

inline bool OneIn(size_t count) { return Below(count) == 0; }

inline void PauseUpTo(std::chrono::microseconds longest) {
  std::this_thread::sleep_for(std::chrono::microseconds(Below(longest.count())));
}

// One of the choices, each as often as its weight says.
template <class Choice>
Choice Weighted(std::initializer_list<std::pair<size_t, Choice>> choices) {
  size_t total = 0;
  for (const auto& choice : choices) total += choice.first;
  auto chosen = choices.begin();
  for (size_t rest = Below(total); rest >= chosen->first; ++chosen) rest -= chosen->first;
  return chosen->second;
}

}  // namespace pellix::stress
