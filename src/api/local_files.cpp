#include "api/local_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>

#include "framework/base/file_log.h"
#include "framework/base/utilities.h"
#include "platform/file.h"

namespace pellix {
namespace {

using platform::File;

constexpr size_t kTrailerSize = 8;
constexpr int64_t kMinDescriptionSize = 20;

std::string SizeText(const char (&trailer)[kTrailerSize]) {
  const char* const end = trailer + kTrailerSize - 1;
  const char* const first = std::find_if(trailer, end, [](char c) { return c && c != '#'; });
  return first == end ? "0" : std::string(first, std::find(first, end, '\0'));
}

bool SeekFromEnd(File& file, uint64_t file_size, uint64_t distance) {
  if (distance <= file_size) return file.Seek(file_size - distance);
  errno = EINVAL;
  return false;
}

int Explain(UpgradeFileError error, const char* step, const char* path) {
  std::printf("%s %s failed %d\n", step, path, errno);
  return error;
}

bool Resize(std::string& bytes, size_t size) {
  try {
    bytes.resize(size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int ReadDescription(const char* path, std::string* text) {
  File file = File::Open(path, File::Mode::kRead);
  if (!file) return Explain(kUpgradeFileOpen, "open file", path);
  const std::optional<uint64_t> file_size = file.Size();
  if (!file_size) return Explain(kUpgradeFileSeekEnd, "seek file end", path);

  if (!SeekFromEnd(file, *file_size, kTrailerSize)) {
    return Explain(kUpgradeFileSeekTrailer, "seek file end- 8", path);
  }
  char trailer[kTrailerSize];
  if (file.Read(trailer, kTrailerSize) != kTrailerSize) {
    return Explain(kUpgradeFileReadTrailer, "fread file end 8", path);
  }
  const std::string size_text = SizeText(trailer);
  const int64_t claimed = StringToInt64(size_text);
  if (claimed < kMinDescriptionSize) {
    return Explain(kUpgradeFileJsonSize, "fread file json size", path);
  }

  // The seek comes first, so that nothing is allocated for a size that the file doesn't hold.
  const auto size = static_cast<size_t>(claimed);
  const size_t gap = size_text.size() + 1;
  if (!SeekFromEnd(file, *file_size, size + gap + kTrailerSize)) {
    return Explain(kUpgradeFileSeekJson, "seek file json", path);
  }
  std::string description;
  if (!Resize(description, size)) {
    std::printf("fread file %s new char failed, size= %d\n", path, static_cast<int>(size));
    return kUpgradeFileAllocate;
  }
  if (file.Read(description.data(), size) != size) {
    return Explain(kUpgradeFileReadJson, "fread file", path);
  }
  *text = description.c_str();
  return 0;
}

}  // namespace

int ReadUpgradeFileJsonInfo(const char* path, std::string* text) {
  try {
    return ReadDescription(path, text);
  } catch (const std::exception&) {
    std::printf("file op excepted: %s %d\n", path, errno);
    return kUpgradeFileException;
  }
}

int DoReadorWriteFile(const std::string& path, std::string* bytes) {
  File file = File::Open(path, File::Mode::kRead);
  if (!file) {
    LOG_ERROR("fopen faild :%s", path.c_str());
    return kWholeFileOpen;
  }
  constexpr uint64_t kMaxSize = std::numeric_limits<int>::max();
  const std::optional<uint64_t> size = file.Size();
  const bool complete = size && *size <= kMaxSize && Resize(*bytes, static_cast<size_t>(*size)) &&
                        file.Read(bytes->data(), bytes->size()) == bytes->size();
  return complete ? 0 : kWholeFileRead;
}

}  // namespace pellix
