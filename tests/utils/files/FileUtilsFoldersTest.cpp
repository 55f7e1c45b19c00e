// Standard folders, in the test's temporary home and below its temporary
// root prefix, with nobody at the console.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/settings/Settings.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"
#include "utils/files/FileUtils.h"

using VORBUtils::FileUtils;

namespace {

using vorbtest::IsFolder;

std::string ThisProgram() {
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives an empty string.
  char target[4096];
  const ssize_t length = readlink("/proc/self/exe", target, sizeof(target));
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

// Lets the tests pass plain numbers, including ones such as 99 and -1 that the tests expect to
// have no folder.
FileUtils::PathType Type(int value) { return static_cast<FileUtils::PathType>(value); }

// Each test gets a new fixture object and so a new, empty root folder, set as the prefix before
// the body runs. The home folder is shared by all tests of the process, so files that one test
// leaves there are met by the next. Both settings are reset afterwards because they outlast the
// object.
class StandardFolders : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetSetting(platform::settings::kRootPrefix, root_); }
  void TearDown() override {
    platform::ResetSetting(platform::settings::kRootPrefix);
    platform::ResetSetting(platform::settings::kConsoleUser);
  }
  const std::string root_ = vorbtest::MakeTempDir("root");
  const std::string home_ = vorbtest::TestHome();
  // Relies on IsolateProcess having set the variable, since a std::string cannot be built from a
  // null pointer.
  const std::string data_ = std::getenv("XDG_DATA_HOME");
};

// Pins the numeric values themselves and not the enumerator names, so renumbering the enumeration
// makes this fail.
TEST_F(StandardFolders, EachValueGivesItsFolder) {
  // Value 16 expects this whole path and value 17 the part before the last slash: "/a/b/test"
  // gives "/a/b".
  const std::string self = ThisProgram();
  const struct Case {
    int value;
    std::string path;
    bool made;  // the looked-up folder exists afterwards
  } cases[] = {
      {0, root_ + "/opt", true},
      {2, root_ + "/var/lib", true},
      {3, root_ + "/var/lib", true},
      {9, home_, true},
      {10, home_ + "/Documents", true},
      {12, data_, true},
      {13, root_ + "/var/local", true},
      {15, root_ + "/tmp", false},
      {16, self, false},  // a plain executable is its own bundle
      {17, self.substr(0, self.rfind('/')), true},
      {18, root_ + "/var/lib/Zorvan", false},
      {19, data_ + "/Zorvan", false},
      {20, root_ + "/var/local/Zorvan", false},
      {21, root_ + "/var/lib/Zorvan/VORB", false},
      {22, data_ + "/Zorvan/VORB", false},
      {23, root_ + "/var/local/Zorvan/VORB", false},
      {24, root_ + "/opt/Trellis/", false},
      {25, root_ + "/var/lib/Zorvan/VORB/Mivra", false},
      {26, data_ + "/Zorvan/VORB/Mivra", false},
      {27, root_ + "/var/lib/Zorvan/Trellis/TVQRefs", false},
      {28, root_ + "/var/lib/Zorvan/WRMRefs", false},
      {29, root_ + "/var/lib/Zorvan/Zorvan Desktop Common", false},
      {30, root_ + "/opt/Zorvan Skyloft/", false},
      {31, root_ + "/etc", true},
      {32, home_ + "/Library/Logs", true},
  };
  for (const Case& c : cases) {
    // Starts non-empty to show that a successful lookup replaces the old text, also for values
    // that add a suffix.
    std::string path = "old";
    EXPECT_TRUE(FileUtils::GetDirectoryPath(Type(c.value), path, nullptr)) << c.value;
    EXPECT_EQ(path, c.path) << c.value;
    // Only folders marked as made are checked; false does not assert that the folder is missing.
    if (c.made) {
      EXPECT_TRUE(IsFolder(path)) << c.value;
    }
  }
  // The suffixed values name folders below a looked-up one; only that one is made.
  EXPECT_TRUE(IsFolder(root_ + "/var/lib"));
  // Checked after the whole loop, so it covers every value below this folder: 18, 21, 25 and 27 to
  // 29.
  EXPECT_FALSE(IsFolder(root_ + "/var/lib/Zorvan"));
}

TEST_F(StandardFolders, ValuesWithoutAFolderLeaveThePath) {
  // These fill the gaps between 0 and 32 in the table above, then go past both of its ends.
  for (int value : {1, 4, 5, 6, 7, 8, 11, 14, 33, 99, -1}) {
    std::string path = "old";
    EXPECT_FALSE(FileUtils::GetDirectoryPath(Type(value), path, nullptr)) << value;
    EXPECT_EQ(path, "old") << value;
  }
}

TEST_F(StandardFolders, AFailedLookupAppendsTheSuffixToTheOldPath) {
  // A file where the machine-wide folders would be: no lookup below it succeeds.
  const std::string blocked = root_ + "/file";
  // Nothing can be created below a regular file, not even by root, so this blocks the lookups
  // where permissions might not.
  vorbtest::WriteFile(blocked, "");
  platform::SetSetting(platform::settings::kRootPrefix, blocked);
  std::string path = "old";
  // The call still returns true here: a value with a suffix reports success even when its base
  // folder was not found.
  EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kLocalZorvan, path, nullptr));
  EXPECT_EQ(path, "old/Zorvan");
  // The path is deliberately not reset, so the second suffix lands on the result of the first:
  // "old/Zorvan" becomes "old/Zorvan/Trellis/".
  EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kLocalTrellis, path, nullptr));
  EXPECT_EQ(path, "old/Zorvan/Trellis/");
  path = "old";
  // Also returns true, but with nothing appended, unlike the plain values below, which return
  // false.
  EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kLocalSharedUserData, path, nullptr));
  EXPECT_EQ(path, "old");
  for (int value : {0, 2, 3, 31}) {
    EXPECT_FALSE(FileUtils::GetDirectoryPath(Type(value), path, nullptr)) << value;
    EXPECT_EQ(path, "old");
  }
}

TEST_F(StandardFolders, DocumentsComeFromUserDirs) {
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  // The folder has to exist before the loop, because WriteFile creates no parent folders and
  // throws when it cannot write.
  ASSERT_TRUE(FileUtils::CreateDirectoryAtPath(config, false, nullptr));
  // The cases cover $HOME with and without a tail, an absolute path after a comment, another key
  // and leading spaces, and a relative value, which is ignored in favour of the default Documents
  // folder.
  const struct {
    std::string line;
    std::string folder;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home_ + "/Papers"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n  XDG_DOCUMENTS_DIR=\"" + root_ + "/docs\"\n",
       root_ + "/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home_},
      {"XDG_DOCUMENTS_DIR=relative\n", home_ + "/Documents"},
  };
  for (const auto& c : cases) {
    // Each round replaces the whole file, so no case sees the line of the one before, and the
    // lookup has to read the file anew each time.
    vorbtest::WriteFile(config + "/user-dirs.dirs", c.line);
    std::string path;
    EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kConsoleUserDocuments, path, nullptr))
        << c.line;
    EXPECT_EQ(path, c.folder) << c.line;
  }
}

TEST_F(StandardFolders, AUserDirsFileThatIsAFifoIsNoHang) {
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(FileUtils::CreateDirectoryAtPath(config, false, nullptr));
  // The previous test may have left a regular file in the shared home, and mkfifo fails when the
  // name is taken.
  std::remove((config + "/user-dirs.dirs").c_str());
  ASSERT_EQ(mkfifo((config + "/user-dirs.dirs").c_str(), 0600), 0);
  const std::string expected = home_ + "/Documents";
  // Opening a FIFO for reading normally blocks until a writer comes. The lookup runs in a child so
  // that a hang ends as -1 after ten seconds instead of stopping the whole test program.
  const int status = vorbtest::RunInChild(
      [&expected] {
        std::string path;
        return FileUtils::GetDirectoryPath(FileUtils::kConsoleUserDocuments, path, nullptr) &&
                       path == expected
                   ? 0
                   : 1;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(status, 0) << "-1: the lookup never returned";
  // Removed so that later tests using the shared home do not meet the FIFO.
  std::remove((config + "/user-dirs.dirs").c_str());
}

TEST_F(StandardFolders, AnotherConsoleUsersFoldersAreLookedUpInThatUsersHome) {
  // nobody's home does not exist: no folder is found there and none is made.
  platform::SetSetting(platform::settings::kConsoleUser, "nobody");
  // As that user, the lookup would concern the process's own user and not another one. TearDown
  // resets the setting after a skip too.
  if (geteuid() == 65534) GTEST_SKIP() << "runs as nobody";
  struct stat info;
  if (stat("/nonexistent", &info) == 0) GTEST_SKIP() << "nobody has a home here";
  std::string path = "old";
  // The home lookup fails, so the suffix goes onto the old text, as with the blocked root above.
  EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kConsoleUserZorvan, path, nullptr));
  EXPECT_EQ(path, "old/Zorvan");
  // This value has no suffix, so the path keeps what the previous call left in it.
  EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kConsoleUserDocuments, path, nullptr));
  EXPECT_EQ(path, "old/Zorvan");
  // Confirms that neither lookup created the missing home.
  EXPECT_NE(stat("/nonexistent", &info), 0);
}

TEST_F(StandardFolders, TheLogsFolderIsMade0700AndTakesOnlyFolders) {
  std::string path;
  ASSERT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kUserLogs, path, nullptr));
  struct stat info;
  ASSERT_EQ(stat((home_ + "/Library").c_str(), &info), 0);
  // The mask drops the file type bits. With the umask of 022 set at start, a folder made with 0777
  // would show as 0755 here.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Existing folders are taken as they are.
  path.clear();
  // The path was cleared first, so the text compared below must come from this second call.
  EXPECT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kUserLogs, path, nullptr));
  EXPECT_EQ(path, home_ + "/Library/Logs");
  // A file in the folder's place is not a folder.
  ASSERT_EQ(rmdir(path.c_str()), 0);
  // Puts an empty file at the very name the lookup wants, which the rmdir above has just freed.
  vorbtest::WriteFile(path, "");
  path = "old";
  EXPECT_FALSE(FileUtils::GetDirectoryPath(FileUtils::kUserLogs, path, nullptr));
  EXPECT_EQ(path, "old");
}

}  // namespace
