// The local files that exports read themselves.
#pragma once

#include <string>

namespace pellix {

// The step at which ReadUpgradeFileJsonInfo failed. The numbers appear in the log.
enum UpgradeFileError {
  kUpgradeFileOpen = 1,
  kUpgradeFileSeekEnd = 2,
  kUpgradeFileSeekTrailer = 3,
  kUpgradeFileReadTrailer = 4,
  kUpgradeFileJsonSize = 5,
  kUpgradeFileSeekJson = 6,
  kUpgradeFileAllocate = 7,
  kUpgradeFileReadJson = 8,
  kUpgradeFileException = 10,
};

// Reads the description of a firmware file, up to its first NUL. The file ends with:
//
//   description  N bytes, at least 20
//   gap          d + 1 bytes
//   trailer      8 bytes: padding of '#' or NUL, then N in d decimal characters; the last is unused
//
// Returns 0 or an UpgradeFileError, which it also explains on the console.
int ReadUpgradeFileJsonInfo(const char* path, std::string* text);

enum WholeFileError { kWholeFileOpen = -1, kWholeFileRead = -2 };

// Reads a whole file, whose size must fit an int. Returns 0 or a WholeFileError.
int DoReadorWriteFile(const std::string& path, std::string* bytes);

}  // namespace pellix
