#include "platform/process.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

#include "platform/posix/own_module.h"

namespace pellix::platform {

uint32_t ProcessId() { return getpid(); }

uint32_t ThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

void BlockAsyncSignals() {
  sigset_t signals;
  sigfillset(&signals);
  // A fault whose signal is blocked ends the process without running any handler.
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    sigdelset(&signals, fault);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void DebuggerOutput(const char* /*text*/) {}

bool CanJoinThreadsAtUnload() { return true; }

void PinOwnLibrary() {
  if (link_map* library = OwnLibrary()) dlopen(library->l_name, RTLD_LAZY | RTLD_NOLOAD);
}

// A library's link map is the handle that dlopen gives for it.
void UnpinOwnLibrary() {
  if (link_map* library = OwnLibrary()) dlclose(library);
}

}  // namespace pellix::platform
