#include "platform/crash_handler.h"

#include <array>
#include <csignal>
#include <utility>

#include "client/linux/handler/exception_handler.h"

namespace pellix::platform {
namespace {

using google_breakpad::ExceptionHandler;
using google_breakpad::MinidumpDescriptor;

constexpr int kNoCrashServer = -1;
// The signals that Breakpad takes.
constexpr std::array kCrashSignals = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGTRAP};

using Actions = std::array<struct sigaction, kCrashSignals.size()>;

ExceptionHandler* handler = nullptr;
Actions own_actions;

// A written dump counts as handled; a failed one leaves the crash to the next handler.
bool CrashDumpDoneCallback(const MinidumpDescriptor& /*dump*/, void* /*context*/, bool succeeded) {
  return succeeded;
}

Actions CurrentActions() {
  Actions actions{};
  for (size_t i = 0; i < actions.size(); ++i) sigaction(kCrashSignals[i], nullptr, &actions[i]);
  return actions;
}

}  // namespace

int InstallCrashHandler() {
  if (handler) return 0;
  // Breakpad gives the calling thread a signal stack, and frees it even if it is removed by another
  // thread, which cannot take the stack away. The next signal would then run on freed memory.
  stack_t signal_stack{};
  sigaltstack(nullptr, &signal_stack);
  handler =
      new ExceptionHandler(MinidumpDescriptor("./"), /*filter=*/nullptr, CrashDumpDoneCallback,
                           /*callback_context=*/nullptr, /*install_handler=*/true, kNoCrashServer);
  sigaltstack(&signal_stack, nullptr);
  own_actions = CurrentActions();
  return 0;
}

void RemoveCrashHandler() {
  if (!handler) return;
  const Actions latest = CurrentActions();
  delete std::exchange(handler, nullptr);
  // Breakpad has put back what it found, also over what the application has installed since.
  for (size_t i = 0; i < latest.size(); ++i) {
    if (latest[i].sa_sigaction != own_actions[i].sa_sigaction) {
      sigaction(kCrashSignals[i], &latest[i], nullptr);
    }
  }
}

}  // namespace pellix::platform
