// Libraries loaded at run time.
#pragma once

#include <string>

namespace pellix::platform {

class SharedLibrary {
 public:
  // Loads "<name>.dll" from the folder of this library or of the application, or "lib<name>.so"
  // by the loader's search and from beside this library. The working directory is never searched.
  // The library stays loaded for the life of the process, since it may run threads of its own.
  static SharedLibrary Load(const std::string& name);

  explicit operator bool() const { return handle_ != nullptr; }

  // Null when the library has no such function.
  template <class Function>
  Function* Find(const char* name) const {
    return reinterpret_cast<Function*>(FindAddress(name));
  }

 private:
  void* FindAddress(const char* name) const;

  void* handle_ = nullptr;
};

}  // namespace pellix::platform
