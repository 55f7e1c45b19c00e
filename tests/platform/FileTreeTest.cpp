/*
 * Checks that removing a tree and copying a single entry treat a symbolic link as an entry of its
 * own. A second folder outside the tree holds one file, and its survival shows that a removal did
 * not pass through a link. Results are 0 or an errno value, and the file system is inspected
 * afterwards to confirm them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/FileTree.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

using vorbtest::Exists;

TEST(FileTree, RemovesAFolderTreeButNothingALinkPointsTo) {
  std::string dir = vorbtest::MakeTempDir("tree");
  std::string outside = vorbtest::MakeTempDir("outside");
  vorbtest::WriteFile(outside + "/kept", "k");
  ASSERT_EQ(mkdir((dir + "/t").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/t/deep").c_str(), 0755), 0);
  vorbtest::WriteFile(dir + "/t/deep/file", "x");
  // One link lies deep inside the tree and the next one is itself the argument of RemoveTree, so
  // both the descent and the starting point are covered.
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/t/deep/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/top").c_str()), 0);
  EXPECT_EQ(platform::RemoveTree(dir + "/t"), 0);
  EXPECT_EQ(platform::RemoveTree(dir + "/top"), 0);
  EXPECT_FALSE(Exists(dir + "/t"));
  EXPECT_FALSE(Exists(dir + "/top"));
  EXPECT_EQ(vorbtest::ReadFile(outside + "/kept"), "k");
  EXPECT_EQ(platform::RemoveTree(dir + "/missing"), ENOENT);
}

TEST(FileTree, ALinkNamedWithTrailingSeparatorsIsRemovedItselfNotItsTarget) {
  std::string dir = vorbtest::MakeTempDir("tree");
  std::string outside = vorbtest::MakeTempDir("outside");
  vorbtest::WriteFile(outside + "/kept", "k");
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/link").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  // In ordinary path lookup a trailing slash makes the system follow a link to its folder, so
  // "link//" would mean the outside folder unless the separators are dealt with first.
  EXPECT_EQ(platform::RemoveTree(dir + "/link//"), 0);
  EXPECT_EQ(platform::RemoveTree(dir + "/folder/"), 0);
  EXPECT_FALSE(Exists(dir + "/link"));
  EXPECT_FALSE(Exists(dir + "/folder"));
  EXPECT_EQ(vorbtest::ReadFile(outside + "/kept"), "k");
}

TEST(FileTree, CopiesAFileOrALinkButNeverOverAnExistingEntry) {
  std::string dir = vorbtest::MakeTempDir("copy");
  vorbtest::WriteFile(dir + "/file", "content");
  // An uncommon mode, so that a copy made with usual defaults such as 0644 would not match by
  // chance.
  chmod((dir + "/file").c_str(), 0604);
  ASSERT_EQ(symlink("relative/target", (dir + "/link").c_str()), 0);
  EXPECT_EQ(platform::CopyFileItem(dir + "/file", dir + "/fileCopy"), 0);
  EXPECT_EQ(vorbtest::ReadFile(dir + "/fileCopy"), "content");
  struct stat info;
  ASSERT_EQ(stat((dir + "/fileCopy").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(platform::CopyFileItem(dir + "/link", dir + "/linkCopy"), 0);
  // readlink adds no terminating zero. The zeroed buffer and the size of 63 leave one in place for
  // the string comparison.
  char target[64] = {};
  ASSERT_GT(readlink((dir + "/linkCopy").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "relative/target");
  EXPECT_EQ(platform::CopyFileItem(dir + "/file", dir + "/fileCopy"), EEXIST);
  // A folder is refused, and no empty folder may be left at the destination.
  EXPECT_EQ(platform::CopyFileItem(dir, dir + "/folderCopy"), EINVAL);
  EXPECT_FALSE(Exists(dir + "/folderCopy"));
}

}  // namespace
