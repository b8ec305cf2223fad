#include "platform/shared_library.h"

#include "platform/windows/own_module.h"

namespace pellix::platform {
namespace {

constexpr DWORD kLongestPath = 32768;

// A null `module` stands for the application.
HMODULE LoadBeside(HMODULE module, const std::wstring& file) {
  std::wstring path(kLongestPath, L'\0');
  path.resize(GetModuleFileNameW(module, path.data(), kLongestPath));
  const size_t separator = path.rfind(L'\\');
  if (separator == std::wstring::npos) return nullptr;
  path.replace(separator + 1, std::wstring::npos, file);
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

SharedLibrary SharedLibrary::Load(const std::string& name) {
  const std::wstring file = std::wstring(name.begin(), name.end()) + L".dll";
  // A damaged file must fail the call, not open a message box.
  DWORD error_mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS, &error_mode);
  SharedLibrary library;
  library.handle_ = LoadBeside(OwnModule(), file);
  if (!library) library.handle_ = LoadBeside(nullptr, file);
  SetThreadErrorMode(error_mode, nullptr);
  return library;
}

void* SharedLibrary::FindAddress(const char* name) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace pellix::platform
