/*
 * Ties the set-up and clean-up of sockets to the DLL's loading and unloading.
 */
#include <windows.h>

#include "platform/socket.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) pellix::platform::StartSockets();
  if (reason == DLL_PROCESS_DETACH) pellix::platform::CleanUpSockets();
  return TRUE;
}
