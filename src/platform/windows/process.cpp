#include "platform/process.h"

#include "platform/windows/own_module.h"

namespace pellix::platform {

uint32_t ProcessId() { return GetCurrentProcessId(); }

uint32_t ThreadId() { return GetCurrentThreadId(); }

void BlockAsyncSignals() {}

void DebuggerOutput(const char* text) { OutputDebugStringA(text); }

bool CanJoinThreadsAtUnload() { return false; }

void PinOwnLibrary() { OwnModule(/*flags=*/0); }

void UnpinOwnLibrary() { FreeLibrary(OwnModule()); }

}  // namespace pellix::platform
