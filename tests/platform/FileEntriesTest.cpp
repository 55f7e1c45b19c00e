/*
 * Checks the calls that create a file, change modes and owners, and read a file's first bytes,
 * working in temporary folders. The calls answer 0 or an errno value, so each refusal is compared
 * by its exact number. The two tests that pass symbolic links also look at the target afterwards,
 * because a right answer alone would not show that the target was left as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/FileEntries.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

using vorbtest::ModeOf;

TEST(FileEntries, NewFilesGetExactlyTheirModeAndNeverReplaceAnything) {
  std::string dir = vorbtest::MakeTempDir("entries");
  // Under this umask a plain open with 0640 would yield 0600, so the mode check below passes only
  // if the umask is overcome. The old value goes back at once because the umask belongs to the
  // whole process.
  mode_t before = umask(077);
  EXPECT_EQ(platform::CreateNewFile(dir + "/new", 0640), 0);
  umask(before);
  EXPECT_EQ(ModeOf(dir + "/new"), 0640u) << "whatever the umask";
  ASSERT_EQ(symlink("missing-target", (dir + "/link").c_str()), 0);
  EXPECT_EQ(platform::CreateNewFile(dir + "/new", 0600), EEXIST);
  EXPECT_EQ(platform::CreateNewFile(dir + "/link", 0600), EEXIST)
      << "a dangling link is not followed";
  EXPECT_FALSE(vorbtest::Exists(dir + "/missing-target"));
}

TEST(FileEntries, ModesAndOwnersChangeTheEntryItselfNeverALinkTarget) {
  std::string dir = vorbtest::MakeTempDir("entries");
  vorbtest::WriteFile(dir + "/file", "x");
  ASSERT_EQ(chmod((dir + "/file").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("file", (dir + "/file-link").c_str()), 0);
  ASSERT_EQ(symlink("folder", (dir + "/folder-link").c_str()), 0);
  // The calls run while the array is being filled, in the order written, so "file again" meets a
  // file that is already 0600. The loop only compares the stored results.
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"file", platform::SetFileMode(dir + "/file", 0600), 0},
      {"file again", platform::SetFileMode(dir + "/file", 0600), 0},
      {"folder as file", platform::SetFileMode(dir + "/folder", 0600), EINVAL},
      {"file link", platform::SetFileMode(dir + "/file-link", 0666), ELOOP},
      {"folder", platform::SetFolderMode(dir + "/folder", 0750), 0},
      {"folder link", platform::SetFolderMode(dir + "/folder-link", 0777), ENOTDIR},
      {"folder owner", platform::SetFolderOwner(dir + "/folder", geteuid(), getegid()), 0},
      {"folder link owner", platform::SetFolderOwner(dir + "/folder-link", geteuid(), getegid()),
       ENOTDIR},
      {"file as folder", platform::SetFolderMode(dir + "/file", 0777), ENOTDIR},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // Had the links been followed, these would read 0666 and 0777.
  EXPECT_EQ(ModeOf(dir + "/file"), 0600u);
  EXPECT_EQ(ModeOf(dir + "/folder"), 0750u);
}

TEST(FileEntries, FileStartIsBoundedAndAPipeReadsEmptyAtOnce) {
  std::string dir = vorbtest::MakeTempDir("entries");
  vorbtest::WriteFile(dir + "/marker", "keeplogs and more");
  std::string start;
  // The limit of 9 covers the eight letters of "keeplogs" and the space after it.
  ASSERT_EQ(platform::ReadFileStart(dir + "/marker", 9, start), 0);
  EXPECT_EQ(start, "keeplogs ");
  // A plain blocking open of a pipe for reading waits for a writer. The buffer still holds
  // "keeplogs " here, so the empty result also shows that old content is dropped.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  ASSERT_EQ(platform::ReadFileStart(dir + "/pipe", 9, start), 0)
      << "no writer: nothing to wait for";
  EXPECT_EQ(start, "");
  EXPECT_EQ(platform::ReadFileStart(dir + "/missing", 9, start), ENOENT);
}
