// Runs the whole library on the calling thread and on a clock of its own, so that an input always
// takes the same course and a time-out costs nothing.
//
// The linker diverts a few calls here (see CMakeLists.txt). The library gets one worker, which has
// no thread, and where an export would sleep until its answer comes, it lets the others act.
#pragma once

#include <chrono>
#include <functional>

namespace pellix::fuzz::lockstep {

// Runs the worker until it has nothing left to do. False when it had nothing at all.
bool RunWorker();

void AdvanceClock(std::chrono::milliseconds time);
// Goes on to a time at which every timer has run out and all periods begin together.
void StartNewEra();

// `act` is called again and again while an export waits. Once it returns false the wait times out,
// as one inside a callback does at once.
void WhileWaiting(std::function<bool()> act);

}  // namespace pellix::fuzz::lockstep
