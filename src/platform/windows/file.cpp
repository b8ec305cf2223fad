/*
 * Opens, renames and probes files through Win32 calls but reports as POSIX code does, with C
 * runtime descriptors and errno. OpenFile turns the mode into access rights and a disposition,
 * then passes the handle to the runtime, whose descriptor owns it from then on. Check carries a
 * Win32 failure over into errno.
 */
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/native.h"

namespace pellix::platform::native {
namespace {

// With the right to append but not to write data, the system itself puts each write at the end of
// the file, so several writers don't overwrite each other.
constexpr DWORD kAppendAccess = (FILE_GENERIC_WRITE & ~FILE_WRITE_DATA) | FILE_READ_ATTRIBUTES;

int ToErrno(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EINVAL;
  }
}

// Has to come straight after the call it judges, since another Win32 call may replace the last
// error. Success leaves errno alone.
bool Check(bool succeeded) {
  if (!succeeded) errno = ToErrno(GetLastError());
  return succeeded;
}

// The runtime's own open can neither leave a link unfollowed nor let others delete the file.
HANDLE OpenHandle(const std::string& path, File::Mode mode) {
  const auto open = [&](DWORD access, DWORD disposition, DWORD flags) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  };
  switch (mode) {
    case File::Mode::kRead:
      break;
    case File::Mode::kCreateNew:
      return open(GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    case File::Mode::kAppendExisting:
      return open(kAppendAccess, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    case File::Mode::kAppendOrCreate:
      return open(kAppendAccess, OPEN_ALWAYS, 0);
  }
  return open(GENERIC_READ, OPEN_EXISTING, 0);
}

}  // namespace

int OpenFile(const std::string& path, File::Mode mode) {
  // FILE_FLAG_OPEN_REPARSE_POINT would open the link itself, so a link is turned down here with an
  // error of its own. If the path is missing, IsLink is false and the open below reports that.
  if (mode == File::Mode::kAppendExisting && IsLink(path)) {
    errno = ELOOP;
    return -1;
  }
  const HANDLE handle = OpenHandle(path, mode);
  if (!Check(handle != INVALID_HANDLE_VALUE)) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_NOINHERIT);
  // Without a descriptor nobody else owns the handle.
  if (fd < 0) CloseHandle(handle);
  return fd;
}

// Moving to another volume fails, as MOVEFILE_COPY_ALLOWED is not given.
bool ReplaceName(const std::string& from, const std::string& to) {
  return Check(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Junctions and other reparse points count too, not just symbolic links.
bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return Check(attributes != INVALID_FILE_ATTRIBUTES) &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool Exists(const std::string& path) {
  return Check(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES);
}

}  // namespace pellix::platform::native
