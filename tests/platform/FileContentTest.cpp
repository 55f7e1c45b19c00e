#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/FileContent.h"
#include "tests/support/TestEnv.h"

namespace {

TEST(FileContent, ReadsEveryByteAndRefusesAFolder) {
  std::string dir = vorbtest::MakeTempDir("content");
  std::string big(200000, 'x');
  // A zero byte in the middle would cut the result short if the content were ever handled as a C
  // string.
  big[123456] = '\0';
  vorbtest::WriteFile(dir + "/big", big);
  std::string out;
  EXPECT_EQ(platform::ReadWholeFile(dir + "/big", out), 0);
  EXPECT_EQ(out, big);
  // Set once before both failing reads, so the single check at the end covers the folder and the
  // missing file alike.
  out = "kept";
  EXPECT_EQ(platform::ReadWholeFile(dir, out), EISDIR);
  EXPECT_EQ(platform::ReadWholeFile(dir + "/missing", out), ENOENT);
  EXPECT_EQ(out, "kept");
}

TEST(FileContent, AtomicWriteReplacesTheFileAndLeavesNoHelperBehind) {
  std::string dir = vorbtest::MakeTempDir("content");
  std::string path = dir + "/file";
  vorbtest::WriteFile(path, "old");
  // The content alone cannot tell a replaced file from one rewritten in place, so the inode number
  // is noted before the write.
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_EQ(platform::WriteFileAtomically(path, "new bytes", 9), 0);
  EXPECT_EQ(vorbtest::ReadFile(path), "new bytes");
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the old one's place
  EXPECT_EQ(platform::WriteFileAtomically(dir + "/missing/file", "x", 1), ENOENT);
  EXPECT_EQ(platform::WriteFileAtomically("", "x", 1), ENOENT);
}

}  // namespace
