#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "prefstore/db/FileAttributes.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

using vorbtest::ModeOf;

std::string FileWithMode(const std::string& name, mode_t mode) {
  std::string path = vorbtest::MakeTempDir("attributes") + "/" + name;
  vorbtest::WriteFile(path, "content");
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  return path;
}

}  // namespace

TEST(SetFileAttributesToDefault, GivesTheStoreModeThroughTheFileItself) {
  for (mode_t mode : {0644, 0600, 0400, 0200, 0777}) {
    std::string path = FileWithMode("nmb.db", mode);
    EXPECT_EQ(setFileAttributesToDefault(path), 0) << mode;
    EXPECT_EQ(ModeOf(path), 0600u) << mode;
  }
  // A missing file counts as success, while an empty path is an error.
  EXPECT_EQ(setFileAttributesToDefault(vorbtest::MakeTempDir("attributes") + "/none"), 0);
  EXPECT_EQ(setFileAttributesToDefault(""), -1);
}

TEST(SetFileAttributesToDefault, NeverFollowsASymbolicLink) {
  std::string target = FileWithMode("target", 0644);
  std::string link = vorbtest::MakeTempDir("attributes") + "/nmb.db";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(setFileAttributesToDefault(link), -1);
  EXPECT_EQ(ModeOf(target), 0644u);
}

TEST(IsFileReadOnly, LooksAtTheOwnersReadAndWriteBits) {
  struct Case {
    mode_t mode;
    int result;
  } cases[] = {{0600, 0}, {0644, 0}, {0700, 0}, {0400, 1}, {0200, 1}, {0044, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(isFileReadOnly(FileWithMode("f", c.mode)), c.result) << c.mode;
  EXPECT_EQ(isFileReadOnly(vorbtest::MakeTempDir("attributes") + "/none"), -1);
  EXPECT_EQ(isFileReadOnly(""), -1);
}
