#include "api/library_state.h"

#include <google/protobuf/stubs/common.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "framework/base/file_log.h"
#include "framework/net/packet.h"
#include "platform/crash_handler.h"
#include "platform/process.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/runtime/sdk_main_frame.h"
#include "sdk/streams/talk_audio.h"

namespace pellix {
namespace {

enum class State {
  kLoaded,
  kStarting,
  kStartFailed,
  kRunning,
  kTearingDown,
  kCleared,
  kAbandoned,  // A thread would not end, so everything that it may use stays for good.
  kUnloaded,
};

constexpr std::chrono::milliseconds kCallDrainWait{1500};

// A call counts itself and then reads the state; a teardown sets the state and then reads the
// count. So one of them always sees the other.
std::atomic<State> state{State::kLoaded};
std::atomic<int> calls_in_progress{0};
std::atomic<uint32_t> starting_process{0};

bool Enter(State from, State to) { return state.compare_exchange_strong(from, to); }

bool WaitForCallsToEnd() {
  const auto deadline = std::chrono::steady_clock::now() + kCallDrainWait;
  while (calls_in_progress != 0 || TalkAudio::Instance().IsInCaptureCallback()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Takes nothing away until no thread can be using it.
bool TryTearDown() noexcept try {
  CSdkMainFrame& frame = CSdkMainFrame::Instance();
  if (!frame.StopWorkers() || !WaitForCallsToEnd()) return false;
  frame.UnInit();
  LoginStateRegistry::Destroy();
  CSdkCpp::SetInstance(nullptr);
  CFileLog::SetInstance(nullptr);
  CPacketObjectPool::SetInstance(nullptr);
  CClassCounter::SetInstance(nullptr);
  google::protobuf::ShutdownProtobufLibrary();
  return true;
} catch (...) {
  return false;
}

// Does nothing unless the library was started and is still up. True when it has come down whole.
bool TearDown() noexcept {
  if (!Enter(State::kRunning, State::kTearingDown) &&
      !Enter(State::kStartFailed, State::kTearingDown)) {
    return false;
  }
  const bool whole = TryTearDown();
  if (!whole) platform::RemoveCrashHandler();
  state = whole ? State::kCleared : State::kAbandoned;
  return whole;
}

// Stops a library that the application did not clear, at exit or when it is unloaded. A forked
// child has none of the workers, and must not close the sockets that it shares with its parent.
struct StopAtUnload {
  ~StopAtUnload() {
    if (platform::CanJoinThreadsAtUnload() && starting_process == platform::ProcessId()) TearDown();
  }
};

const struct FreeAtUnload {
  ~FreeAtUnload() {
    const bool never_started = Enter(State::kLoaded, State::kUnloaded);
    if (!never_started && !Enter(State::kCleared, State::kUnloaded)) return;
    if (calls_in_progress != 0) return;
    DestroySingletons();
    if (never_started) google::protobuf::ShutdownProtobufLibrary();
  }
} free_at_unload;

int Start() {
  LoginStateRegistry::Instance();
  CFileLog::Instance().SetPathPrefix(("./sdk" + std::to_string(starting_process) + "-").c_str());
  CSdkCpp::Instance();
  if (const int result = CSdkMainFrame::Instance().Init()) return result;
  return CSdkMainFrame::Instance().AfterInit();
}

}  // namespace

ExportScope::ExportScope() noexcept {
  ++calls_in_progress;
  const State now = state;
  running_ = now == State::kRunning;
  usable_ = now != State::kTearingDown && now != State::kUnloaded;
  if (CSdkWorkerFrame* worker = CSdkWorkerFrame::Current()) worker->EnterExport();
}

ExportScope::~ExportScope() {
  if (CSdkWorkerFrame* worker = CSdkWorkerFrame::Current()) worker->LeaveExport();
  --calls_in_progress;
}

int StartLibrary() noexcept {
  if (!Enter(State::kLoaded, State::kStarting)) return ERR_START_FAILED;
  starting_process = platform::ProcessId();
  // Where the workers can't be stopped at unload, their code must outlast it.
  if (!platform::CanJoinThreadsAtUnload()) platform::PinOwnLibrary();
  // Made now, so that it goes before the static objects that the application already has, which its
  // callbacks may be using.
  static const StopAtUnload stop_at_unload;

  int result = ERR_START_FAILED;
  try {
    result = Start();
    if (result != 0) LOG_AS("Pellix_Initate", kLogError, " error:last error:%d", result);
  } catch (...) {
  }
  state = result == 0 ? State::kRunning : State::kStartFailed;
  return result;
}

void ClearLibrary() noexcept {
  if (TearDown()) {
    if (!platform::CanJoinThreadsAtUnload()) platform::UnpinOwnLibrary();
  } else if (state == State::kAbandoned) {
    platform::PinOwnLibrary();
  }
}

}  // namespace pellix
