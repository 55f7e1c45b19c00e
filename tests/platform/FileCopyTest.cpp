#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/FileCopy.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

// Lets an existing target be overwritten; with default options the same copy is answered with
// EEXIST.
platform::CopyOptions EmptyingCopy() {
  platform::CopyOptions options;
  options.emptyExistingTarget = true;
  options.blockSize = 4096;
  options.newTargetMode = 0666;
  return options;
}

}  // namespace

TEST(FileCopy, CopiesEveryByteWhateverTheBlockSize) {
  std::string dir = vorbtest::MakeTempDir("copy");
  std::string content;
  // Gives 12305 bytes, three blocks of 4096 and a rest of 17, so the last block is a short one.
  // The values run through all 256 bytes, zero included.
  for (int i = 0; i < 3 * 4096 + 17; ++i) content += static_cast<char>(i * 7);
  vorbtest::WriteFile(dir + "/source", content);
  for (size_t block : {size_t{1}, size_t{4096}, size_t{65536}}) {
    platform::CopyOptions options = EmptyingCopy();
    options.blockSize = block;
    ASSERT_EQ(platform::CopyFile(dir + "/source", dir + "/copy", options), 0) << block;
    EXPECT_EQ(vorbtest::ReadFile(dir + "/copy"), content) << block;
  }
}

TEST(FileCopy, AnEmptiedTargetKeepsItsModeAndARefusedOneItsContent) {
  std::string dir = vorbtest::MakeTempDir("copy");
  vorbtest::WriteFile(dir + "/source", "new");
  vorbtest::WriteFile(dir + "/target", "old and longer");
  ASSERT_EQ(chmod((dir + "/target").c_str(), 0640), 0);
  EXPECT_EQ(platform::CopyFile(dir + "/source", dir + "/target", platform::CopyOptions()), EEXIST);
  EXPECT_EQ(vorbtest::ReadFile(dir + "/target"), "old and longer");
  ASSERT_EQ(platform::CopyFile(dir + "/source", dir + "/target", EmptyingCopy()), 0);
  // The old content is longer on purpose: without emptying, the file would now read "new and
  // longer".
  EXPECT_EQ(vorbtest::ReadFile(dir + "/target"), "new");
  // The mode in the options, 0666, is for new targets only; an existing one keeps its own.
  EXPECT_EQ(vorbtest::ModeOf(dir + "/target"), 0640u);
}

TEST(FileCopy, LinksAndOtherKindsAreRefusedWithoutTouchingTheTarget) {
  std::string dir = vorbtest::MakeTempDir("copy");
  vorbtest::WriteFile(dir + "/source", "data");
  vorbtest::WriteFile(dir + "/target", "kept");
  ASSERT_EQ(symlink("source", (dir + "/link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  struct Case {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"link", "target", ELOOP},   // a link is not followed
      {"pipe", "target", EINVAL},  // nor is anything but a regular file read
      {".", "target", EINVAL},     // a folder
      {"missing", "target", ENOENT},
      {"source", "link", ELOOP},  // the target is never followed either
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CopyFile(dir + "/" + c.from, dir + "/" + c.to, EmptyingCopy()), c.error)
        << c.from;
  }
  EXPECT_EQ(vorbtest::ReadFile(dir + "/target"), "kept");
  EXPECT_EQ(vorbtest::ReadFile(dir + "/source"), "data");
}
