#include "framework/services/confined_path.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"

namespace pellix {
namespace {

constexpr char kSeparators[] = "/\\";
constexpr char kWorkingDirectory[] = "./";

// Not the C library's, which follows the application's locale.
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAbsolute(std::string_view name) {
  const char first = ToUpper(name.front());
  const bool has_drive = first >= 'A' && first <= 'Z' && name.substr(1, 1) == ":";
  return has_drive || name.find_first_of(kSeparators) == 0;
}

// Windows drops trailing dots and spaces, so there is more than one way to write "..".
bool IsParent(std::string_view component) {
  return component.substr(0, 2) == ".." && component.find_first_not_of(". ") == component.npos;
}

// The length of the digit that ends a port's name: 0 to 9, or the superscripts one to three, which
// Windows takes for ports too. The superscripts come in the ANSI code page or in UTF-8.
size_t PortDigitLength(std::string_view stem) {
  static constexpr std::string_view kSuperscripts = "\xB9\xB2\xB3";
  if (stem.empty()) return 0;
  const char last = stem.back();
  if (last >= '0' && last <= '9') return 1;
  if (kSuperscripts.find(last) == std::string_view::npos) return 0;
  return stem.size() >= 2 && stem[stem.size() - 2] == '\xC2' ? 2 : 1;
}

// Windows finds its devices in every folder, and whatever extension follows.
bool IsDevice(std::string_view component) {
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  std::string stem(component.substr(0, component.find_first_of(".:")));
  stem.erase(stem.find_last_not_of(' ') + 1);
  std::transform(stem.begin(), stem.end(), stem.begin(), ToUpper);
  if (const size_t digit = PortDigitLength(stem)) {
    stem.resize(stem.size() - digit);
    return stem == "COM" || stem == "LPT";
  }
  return std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices);
}

}  // namespace

std::optional<std::string> ConfinedPath(const std::string& name) {
  // No system opens a longer one, and each component costs a look at the disk.
  constexpr size_t kMaxLength = 4096;
  if (name.empty() || name.size() > kMaxLength || name.find('\0') != name.npos ||
      IsAbsolute(name)) {
    return {};
  }
  for (size_t begin = 0; begin < name.size();) {
    const size_t end = std::min(name.find_first_of(kSeparators, begin), name.size());
    const std::string_view component = std::string_view(name).substr(begin, end - begin);
    if (IsParent(component) || IsDevice(component) ||
        platform::IsSymbolicLink(kWorkingDirectory + name.substr(0, end))) {
      return {};
    }
    begin = end + 1;
  }
  return kWorkingDirectory + name;
}

std::string TemporaryPathBeside(const std::string& path) {
  static std::atomic<uint32_t> count{0};
  // The time tells it from what a killed process of the same id has left.
  return path.substr(0, path.find_last_of(kSeparators) + 1) + ".pellix-" +
         std::to_string(platform::ProcessId()) + "-" + std::to_string(platform::CalendarSeconds()) +
         "-" + std::to_string(++count) + ".part";
}

}  // namespace pellix
