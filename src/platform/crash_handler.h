// The process-wide handler that writes a minidump to the working directory on a crash.
// Any thread may call these, but only one at a time.
#pragma once

namespace pellix::platform {

// Returns 0. A second call changes nothing.
int InstallCrashHandler();

// Gives the application's own handlers back.
void RemoveCrashHandler();

}  // namespace pellix::platform
