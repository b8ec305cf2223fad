// The library, or the program, into which this code was linked.
#pragma once

#include <dlfcn.h>
#include <link.h>

namespace pellix::platform {

// Null when the code is part of the program itself.
inline link_map* OwnLibrary() {
  static const char anchor = 0;
  Dl_info info;
  void* found = nullptr;
  if (!dladdr1(&anchor, &info, &found, RTLD_DL_LINKMAP)) return nullptr;
  auto* library = static_cast<link_map*>(found);
  return library->l_name[0] != '\0' ? library : nullptr;
}

}  // namespace pellix::platform
