/*
 * Opens, renames and examines files by path through POSIX calls, for the code that both systems
 * share. Failures come back as -1 or false, with errno as the system left it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/native.h"

namespace pellix::platform::native {
namespace {

constexpr mode_t kNewFilePermissions = 0666;  // Less the application's umask.

int OpenFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::kRead:
      break;
    case File::Mode::kCreateNew:
      return O_WRONLY | O_CREAT | O_EXCL;
    case File::Mode::kAppendExisting:
      return O_WRONLY | O_APPEND | O_NOFOLLOW;
    case File::Mode::kAppendOrCreate:
      return O_WRONLY | O_APPEND | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

int OpenFile(const std::string& path, File::Mode mode) {
  // O_NONBLOCK keeps the open of a pipe from waiting, and means nothing to a regular file.
  const int flags = OpenFlags(mode) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  return RetryInterrupted([&] { return open(path.c_str(), flags, kNewFilePermissions); });
}

bool ReplaceName(const std::string& from, const std::string& to) {
  // Works within one file system only; across two, rename fails with EXDEV.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool IsLink(const std::string& path) {
  struct stat status;
  // lstat looks at the link itself, where stat would describe its target.
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool Exists(const std::string& path) {
  struct stat status;
  // Follows links, so one whose target is gone counts as absent.
  return stat(path.c_str(), &status) == 0;
}

}  // namespace pellix::platform::native
