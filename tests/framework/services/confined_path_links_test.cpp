/*
 * Builds symbolic links in a temporary working folder and checks that ConfinedPath refuses names
 * that pass through one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/services/confined_path.h"
#include "support/transfer_packets.h"

namespace pellix::test {
namespace {

TEST(ConfinedPathTest, NoComponentMayBeASymbolicLink) {
  const WorkingFolder folder;
  std::filesystem::create_directory("real");
  std::filesystem::create_symlink(folder.parent().Write("secret", "x"), "file");
  std::filesystem::create_symlink("../missing", "dangling");
  // The target counts from the folder real, so it leads one level above the working folder.
  std::filesystem::create_directory_symlink("../..", "real/up");

  for (const char* name : {"file", "./file", "dangling", "real/up/", "real//up/secret"}) {
    EXPECT_EQ(ConfinedPath(name), std::nullopt) << name;
  }
  // Nothing exists under this name, which is no reason to refuse it.
  EXPECT_EQ(ConfinedPath("real/new"), "./real/new");
}

}  // namespace
}  // namespace pellix::test
