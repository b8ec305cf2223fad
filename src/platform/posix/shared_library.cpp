/*
 * Loads a library by its bare name through the loader's search, then by full path from beside the
 * module that holds this code, and looks up functions in whichever copy opened.
 */
#include "platform/shared_library.h"

#include <unistd.h>

#include <climits>

#include "platform/posix/own_module.h"

namespace pellix::platform {
namespace {

// Absolute, whichever folder is current by now; empty when unknown.
std::string OwnFolder() {
  char path[PATH_MAX] = {};
  if (link_map* library = OwnLibrary()) {
    return dlinfo(library, RTLD_DI_ORIGIN, path) == 0 ? path : "";
  }
  // readlink writes no terminator, so the last byte of the zeroed array is held back to be one.
  if (readlink("/proc/self/exe", path, sizeof path - 1) < 0) return {};
  const std::string program = path;
  // "/opt/app/run" gives "/opt/app".
  return program.substr(0, program.rfind('/'));
}

// RTLD_NOW makes an unresolved symbol fail the load here, not a later call.
void* Open(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

}  // namespace

SharedLibrary SharedLibrary::Load(const std::string& name) {
  const std::string file = "lib" + name + ".so";
  SharedLibrary library;
  library.handle_ = Open(file);
  if (library) return library;
  const std::string folder = OwnFolder();
  if (!folder.empty()) library.handle_ = Open(folder + "/" + file);
  return library;
}

void* SharedLibrary::FindAddress(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace pellix::platform
