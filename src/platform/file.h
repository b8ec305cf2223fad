// Binary files with 64-bit offsets. Paths are in the system's narrow encoding. A path that holds
// a NUL is refused. Every failure leaves its cause in errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace pellix::platform {

// Owns one descriptor, which child processes don't inherit. Others may read and write the file
// while it is open. Only regular files open: a folder, a pipe or a device fails without blocking.
class File {
 public:
  enum class Mode {
    kRead,
    kCreateNew,       // Fails with EEXIST when the name is taken, by a symbolic link too.
    kAppendExisting,  // Does not follow a symbolic link in the last component.
    kAppendOrCreate,
  };

  static File Open(const std::string& path, Mode mode);

  File() = default;
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept {
    File previous(std::exchange(fd_, std::exchange(other.fd_, -1)));
    return *this;
  }
  ~File() { Close(); }

  explicit operator bool() const { return fd_ >= 0; }

  std::optional<uint64_t> Size() const;
  bool Seek(uint64_t offset);
  // Both return the bytes moved, which fall short only at the end of the file or on an error.
  size_t Read(void* data, size_t size);
  size_t Write(const void* data, size_t size);
  // False when the system reports that written data were lost.
  bool Close();

 private:
  explicit File(int fd) : fd_(fd) {}

  int fd_ = -1;
};

bool PathExists(const std::string& path);
// Symbolic links, and on Windows every reparse point. Does not follow the link.
bool IsSymbolicLink(const std::string& path);
bool RemoveFile(const std::string& path);
// Replaces an existing `to` in one step.
bool RenameFile(const std::string& from, const std::string& to);

}  // namespace pellix::platform
