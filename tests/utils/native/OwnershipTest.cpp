/*
 * Checks how utilChown hands a folder tree to root and what it answers when it cannot. The first
 * test builds a tree owned by nobody and compares the owners before and after the call; the other
 * two need no privileges, because they look at the return value and the log lines for a missing
 * and an empty path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/Ownership.h"

namespace {

using nativetest::OwnerOf;

TEST(Chown, GivesTheWholeTreeToRootWithoutFollowingLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to root needs root";
  long nobody = nativetest::NobodyUid();
  if (nobody < 0) GTEST_SKIP() << "no user nobody";
  uid_t uid = static_cast<uid_t>(nobody);
  gid_t gid = static_cast<gid_t>(nativetest::NobodyGid());
  std::string tree = vorbtest::MakeTempDir("chown");
  std::string outside = vorbtest::MakeTempDir("outside");
  nativetest::MakeFolder(tree + "/sub");
  vorbtest::WriteFile(tree + "/sub/file", "x");
  nativetest::MakeLink(outside, tree + "/sub/link");
  for (const std::string& path : {tree, tree + "/sub", tree + "/sub/file", outside})
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
  // chown would go through the link and change the outside folder a second time; lchown changes
  // the link itself, so its later owner 0 can only come from the walk.
  ASSERT_EQ(lchown((tree + "/sub/link").c_str(), uid, gid), 0);

  EXPECT_TRUE(utilChown(tree));
  for (const std::string& path : {tree, tree + "/sub", tree + "/sub/file", tree + "/sub/link"}) {
    EXPECT_EQ(OwnerOf(path), 0) << path;
    EXPECT_EQ(nativetest::GroupOf(path), 0) << path;
  }
  // Had the walk followed the link, this folder would now belong to 0.
  EXPECT_EQ(OwnerOf(outside), nobody);
}

TEST(Chown, NothingThereGivesOneWarningAndTrue) {
  std::string missing = vorbtest::MakeTempDir("chown") + "/missing";
  nativetest::LogCapture log;
  EXPECT_TRUE(utilChown(missing));
  // Errno 2 is ENOENT. A missing path still counts as success, unlike the empty path below.
  EXPECT_EQ(log.NativeLines(),
            std::vector<std::string>{"WARN Failed to change owner and group. Errorno (2) error "
                                     "msg(No such file or directory) for ptah " +
                                     missing + "."});
}

TEST(Chown, AnEmptyPathCannotStartTheWalk) {
  nativetest::LogCapture log;
  EXPECT_FALSE(utilChown(""));
  EXPECT_EQ(log.NativeLines(), std::vector<std::string>{"WARN Failed to open fts stream. ."});
}

}  // namespace
