// The description at the end of a firmware file. An input is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "framework/base/result_codes.h"
#include "fuzz/target.h"
#include "pellix/pellix.h"

namespace pellix::fuzz {
namespace {

// The path of a file in memory that now holds the bytes.
std::string Store(std::string_view bytes) {
  // One descriptor serves the whole process, so each call overwrites the previous input and the
  // returned path shows only the latest one.
  static const int file = memfd_create("firmware", 0);
  const auto size = static_cast<ssize_t>(bytes.size());
  // Truncating first drops the tail of a longer earlier input; pwrite leaves the file offset
  // alone.
  Check(ftruncate(file, size) == 0 && pwrite(file, bytes.data(), bytes.size(), 0) == size,
        "the input can be stored");
  return "/proc/self/fd/" + std::to_string(file);
}

void CheckDescription(std::string_view firmware) {
  const std::string path = Store(firmware);
  unsigned size = 0;
  // A null buffer with size 0 asks only for the size needed.
  const int result = Pellix_GetUpgradeFileInfo(path.c_str(), nullptr, &size);
  if (result == ERR_UPGRADE_FILE_INFO_FAILED) return;
  Check(result == ERR_BUFFER_TOO_SMALL && size <= firmware.size(), "the size asked for is sane");

  std::vector<char> text(size);
  Check(Pellix_GetUpgradeFileInfo(path.c_str(), text.data(), &size) == 0, "that size is enough");
  // The first call counts the closing NUL, the second doesn't: a 31-byte text gives 32, then 31.
  Check(size == text.size() - 1 && size == std::strlen(text.data()), "the length is the text's");
  Check(firmware.find(text.data()) != firmware.npos, "the text comes from the file");
}

}  // namespace

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  const std::string firmware = R"(image{"version":"1.2.3","model":"A"})";
  // The JSON is 31 bytes long, which the first two endings state; 9999999 exceeds the file. The
  // literal is split because "\031" would be one octal escape, and the s suffix keeps the NULs.
  return {firmware + "31\n#####31\n",
          firmware +
              "31\n\0\0"
              "31\0\0\0\0"s,
          firmware + "9999999\n", ""};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDescription({reinterpret_cast<const char*>(data), size});
  return 0;
}

}  // namespace pellix::fuzz
