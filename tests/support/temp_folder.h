#pragma once

#include <filesystem>
#include <string>

namespace pellix::test {

// A private folder that is removed, with its contents, at the end of the scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
  // Returns the new file's path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Empty when the file is missing.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace pellix::test
