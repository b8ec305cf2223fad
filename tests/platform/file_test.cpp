#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_folder.h"

namespace pellix::platform {
namespace {

using Mode = File::Mode;

TEST(FileTest, WritesAppendsAndReadsBytesUnchanged) {
  const test::TempFolder folder;
  const std::string path = folder.PathOf("file");
  const std::string bytes("a\n\r\n\x1A\0b", 7);
  for (const Mode mode : {Mode::kCreateNew, Mode::kAppendExisting, Mode::kAppendOrCreate}) {
    File file = File::Open(path, mode);
    EXPECT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
    EXPECT_TRUE(file.Close());
  }
  EXPECT_EQ(test::ReadFile(path), bytes + bytes + bytes);

  File file = File::Open(path, Mode::kRead);
  EXPECT_EQ(file.Size(), 3 * bytes.size());
  char data[64];
  ASSERT_TRUE(file.Seek(bytes.size()));
  EXPECT_EQ(std::string(data, file.Read(data, sizeof data)), bytes + bytes);
  // Cut to 32 bits, this offset would be the start of the file.
  ASSERT_TRUE(file.Seek(uint64_t{1} << 32));
  EXPECT_EQ(file.Read(data, sizeof data), 0u);
  EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST(FileTest, OpenSaysWhyItFailed) {
  const test::TempFolder folder;
  const std::string existing = folder.Write("existing", "x");
  const struct {
    std::string path;
    Mode mode;
    int error;
  } cases[] = {
      {folder.PathOf("missing"), Mode::kRead, ENOENT},
      {folder.PathOf("missing"), Mode::kAppendExisting, ENOENT},
      {folder.PathOf("missing/file"), Mode::kCreateNew, ENOENT},
      {existing, Mode::kCreateNew, EEXIST},
      {folder.path().string(), Mode::kRead, EACCES},
      {folder.path().string(), Mode::kAppendOrCreate, EACCES},
      {existing + '\0' + "more", Mode::kRead, EINVAL},
  };
  for (const auto& c : cases) {
    const bool opened = static_cast<bool>(File::Open(c.path, c.mode));
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_FALSE(opened) << c.path;
  }
}

TEST(FileTest, RenameReplacesAndRemoveRemoves) {
  const test::TempFolder folder;
  const std::string from = folder.Write("from", "new");
  const std::string to = folder.Write("to", "old");
  EXPECT_FALSE(IsSymbolicLink(from));
  ASSERT_TRUE(RenameFile(from, to));
  EXPECT_EQ(test::ReadFile(to), "new");
  EXPECT_FALSE(RenameFile(from, to));

  EXPECT_FALSE(RemoveFile(to + '\0'));
  EXPECT_TRUE(PathExists(to));
  EXPECT_TRUE(RemoveFile(to));
  EXPECT_FALSE(PathExists(to));
}

}  // namespace
}  // namespace pellix::platform
