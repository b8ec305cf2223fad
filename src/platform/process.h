// The process that hosts the library, and the library's own place in it.
#pragma once

#include <cstdint>

namespace pellix::platform {

uint32_t ProcessId();
uint32_t ThreadId();

// Keeps the application's asynchronous signals away from the calling thread.
void BlockAsyncSignals();

// Sends a line to an attached debugger, on systems that have such a channel.
void DebuggerOutput(const char* text);

// Whether code that runs while the library is being unloaded may wait for a thread to end. It may
// not on Windows, where the loader's lock is held.
bool CanJoinThreadsAtUnload();

// A pinned library stays mapped when the application unloads it. Pins nest.
void PinOwnLibrary();
void UnpinOwnLibrary();

}  // namespace pellix::platform
