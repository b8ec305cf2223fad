// The library, or the program, into which this code was linked.
#pragma once

#include <windows.h>

namespace pellix::platform {

// Adds a reference to the module, unless `flags` says otherwise.
inline HMODULE OwnModule(DWORD flags = GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) {
  static const wchar_t anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags, &anchor, &module);
  return module;
}

}  // namespace pellix::platform
