// Crashes on a thread like one of the library's. With an argument, removes the handler first.
#include <cstdint>
#include <thread>

#include "platform/crash_handler.h"
#include "platform/process.h"

int main(int argc, char** /*argv*/) {
  using namespace pellix::platform;
  InstallCrashHandler();
  InstallCrashHandler();
  if (argc > 1) RemoveCrashHandler();
  std::thread([] {
    BlockAsyncSignals();
    // Not null, which a sanitizer would catch before it became a fault.
    const volatile uintptr_t unmapped = 64;
    *reinterpret_cast<volatile int*>(unmapped) = 0;
  }).join();
}
