#include "platform/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/native.h"

namespace pellix::platform {
namespace {

static_assert(sizeof(off_t) == sizeof(uint64_t), "build with _FILE_OFFSET_BITS=64");

// Windows counts the bytes of a transfer in an int.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// The system would stop at a NUL, and so act on another file than the one named.
bool IsValid(const std::string& path) {
  if (path.find('\0') == std::string::npos) return true;
  errno = EINVAL;
  return false;
}

bool IsRegular(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

template <class Byte, class Transfer>
size_t TransferAll(int fd, Byte* data, size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    const auto step = static_cast<unsigned>(std::min(size - done, kMaxTransfer));
    const auto moved = native::RetryInterrupted([&] { return transfer(fd, data + done, step); });
    if (moved <= 0) break;
    done += moved;
  }
  return done;
}

}  // namespace

File File::Open(const std::string& path, Mode mode) {
  if (!IsValid(path)) return {};
  File file(native::OpenFile(path, mode));
  if (file ? IsRegular(file.fd_) : errno != EISDIR) return file;
  file.Close();
  errno = EACCES;  // What Windows says of a folder; unlike EISDIR, it has a result code.
  return {};
}

std::optional<uint64_t> File::Size() const {
  struct stat status;
  if (fstat(fd_, &status) != 0) return {};
  return status.st_size;
}

bool File::Seek(uint64_t offset) { return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0; }

size_t File::Read(void* data, size_t size) {
  return TransferAll(fd_, static_cast<char*>(data), size, read);
}

size_t File::Write(const void* data, size_t size) {
  return TransferAll(fd_, static_cast<const char*>(data), size, write);
}

bool File::Close() {
  // Never repeated: the descriptor is gone even when a signal interrupted the call.
  return fd_ < 0 || close(std::exchange(fd_, -1)) == 0 || native::WasInterrupted();
}

bool PathExists(const std::string& path) { return IsValid(path) && native::Exists(path); }

bool IsSymbolicLink(const std::string& path) { return IsValid(path) && native::IsLink(path); }

bool RemoveFile(const std::string& path) { return IsValid(path) && unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  return IsValid(from) && IsValid(to) && native::ReplaceName(from, to);
}

}  // namespace pellix::platform
