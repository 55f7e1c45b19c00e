/*
 * Tests the folder helpers on real temporary folders, checking modes, owners, remaining entries
 * and logged lines. Creation has two behaviours: when both owner and group are given, the mode is
 * applied exactly, and when either is kKeepOwnerAndMode, the umask reduces it and an existing
 * folder stays as it was. The deletion tests make sure that links are not followed and that hidden
 * files count as content. LogCapture objects collect the lines logged during their lifetime, so
 * where they are declared decides what a test sees.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/DirectoryOperations.h"

namespace {

using nativetest::EntriesOf;
using nativetest::GroupOf;
using nativetest::IsFolder;
using nativetest::MakeFolder;
using nativetest::ModeOf;
using nativetest::OwnerOf;

// Sets a umask for one test and puts the old one back.
class ScopedUmask {
 public:
  // umask installs the new mask and returns the old one in a single call. The mask belongs to the
  // whole process, so leaving it changed would affect the folders made by later tests.
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(CreateDirectoryPath, MakesTheMissingIntermediateFolders) {
  std::string a = vorbtest::MakeTempDir("chain");
  std::string path = a + "/b/c";
  EXPECT_TRUE(utilCreateDirectoryPath(path));
  EXPECT_TRUE(IsFolder(a + "/b"));
  EXPECT_TRUE(IsFolder(a + "/b/c"));
}

// A plain file at the final path gives true and keeps its content, so success does not prove that
// a folder is there. A file in place of an intermediate folder gives false and is also left
// untouched.
TEST(CreateDirectoryPath, AFileAtThePathCountsAsDoneAndAFileInTheWayFails) {
  std::string a = vorbtest::MakeTempDir("chain");
  MakeFolder(a + "/b");
  vorbtest::WriteFile(a + "/b/c", "plain file");
  std::string atPath = a + "/b/c";
  EXPECT_TRUE(utilCreateDirectoryPath(atPath));
  EXPECT_EQ(vorbtest::ReadFile(atPath), "plain file");

  std::string other = vorbtest::MakeTempDir("chain");
  vorbtest::WriteFile(other + "/b", "in the way");
  std::string below = other + "/b/c";
  EXPECT_FALSE(utilCreateDirectoryPath(below));
  EXPECT_EQ(vorbtest::ReadFile(other + "/b"), "in the way");
}

// With mask 027, a requested 0777 becomes 0750. The two calls with attributes each leave out one
// of owner and group, which shows that one alone is not enough to force the mode.
TEST(CreateDirectoryPath, WithoutOwnerTheUmaskReducesTheModeAndNothingElseChanges) {
  ScopedUmask mask(027);
  std::string a = vorbtest::MakeTempDir("mask");
  MakeFolder(a + "/existing", 0700);
  std::string fresh = a + "/fresh";
  EXPECT_TRUE(utilCreateDirectoryPath(fresh));
  EXPECT_EQ(ModeOf(fresh), 0750);
  EXPECT_TRUE(utilCreateDirectoryPathWithAttributes((a + "/existing").c_str(), kKeepOwnerAndMode,
                                                    getegid(), 0777));
  EXPECT_EQ(ModeOf(a + "/existing"), 0700);
  EXPECT_TRUE(utilCreateDirectoryPathWithAttributes((a + "/other").c_str(), geteuid(),
                                                    kKeepOwnerAndMode, 0777));
  EXPECT_EQ(ModeOf(a + "/other"), 0750);
}

// Mask 077 would strip all group and other permissions from a plain mkdir, so finding 02775 and
// 0751 shows that the umask does not limit the result. The second row also shows that an existing
// folder at the path itself is changed, unlike the existing parent "kept".
TEST(CreateDirectoryPath, WithOwnerAndGroupTheModeIsExactWhateverTheUmask) {
  ScopedUmask mask(077);
  std::string a = vorbtest::MakeTempDir("exact");
  MakeFolder(a + "/kept", 0700);
  MakeFolder(a + "/existing", 0700);
  struct Case {
    std::string path;
    unsigned short mode;
  } cases[] = {{a + "/kept/new/leaf", 02775}, {a + "/existing", 0751}};
  for (const Case& c : cases) {
    EXPECT_TRUE(utilCreateDirectoryPathWithAttributes(c.path.c_str(), geteuid(), getegid(), c.mode))
        << c.path;
    EXPECT_EQ(ModeOf(c.path), c.mode) << c.path;
    EXPECT_EQ(OwnerOf(c.path), static_cast<long>(geteuid()));
    EXPECT_EQ(GroupOf(c.path), static_cast<long>(getegid()));
  }
  EXPECT_EQ(ModeOf(a + "/kept/new"), 02775);  // made by this call: same owner and mode
  EXPECT_EQ(ModeOf(a + "/kept"), 0700);       // existed: left alone
}

// Changing the owner to another user needs root, so the test skips itself for ordinary users and
// on machines without the user nobody.
TEST(CreateDirectoryPath, HandsAFolderToAnotherUserAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  long nobody = nativetest::NobodyUid();
  if (nobody < 0) GTEST_SKIP() << "no user nobody";
  std::string path = vorbtest::MakeTempDir("owner") + "/given";
  EXPECT_TRUE(utilCreateDirectoryPathWithAttributes(path.c_str(), static_cast<unsigned>(nobody),
                                                    static_cast<unsigned>(nativetest::NobodyGid()),
                                                    0700));
  EXPECT_EQ(OwnerOf(path), nobody);
  EXPECT_EQ(ModeOf(path), 0700);
}

// Owner, group and mode are all given, the case in which an existing folder would be changed. With
// a link at the path the call must fail instead, and the target keeps 0700.
TEST(CreateDirectoryPath, NeverChangesTheTargetOfALinkAtThePath) {
  std::string a = vorbtest::MakeTempDir("link");
  MakeFolder(a + "/target", 0700);
  nativetest::MakeLink(a + "/target", a + "/link");
  EXPECT_FALSE(
      utilCreateDirectoryPathWithAttributes((a + "/link").c_str(), geteuid(), getegid(), 0777));
  EXPECT_EQ(ModeOf(a + "/target"), 0700);
}

TEST(CreateDirectoryPath, NullPathFails) {
  EXPECT_FALSE(
      utilCreateDirectoryPathWithAttributes(nullptr, kKeepOwnerAndMode, kKeepOwnerAndMode, 0775));
}

// The folder name must be a UUID in upper-case hexadecimal, and two calls must give different
// names. The expected location starts with the configured root prefix, so the test follows that
// setting.
TEST(CreateAndGetTempFolderPath, MakesANewUuidFolderInTheMachinesTmp) {
  std::string first, second;
  ASSERT_TRUE(utilCreateAndGetTempFolderPath(first));
  ASSERT_TRUE(utilCreateAndGetTempFolderPath(second));
  std::string prefix = platform::SettingOr(platform::settings::kRootPrefix);
  const std::regex form(prefix +
                        "/tmp/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, second);
  EXPECT_TRUE(IsFolder(first));
}

// The link inside the tree points to a folder outside it. The link must go with the tree, while
// the file behind it survives.
TEST(DeleteFolder, RemovesATreeWithoutFollowingItsLinks) {
  std::string a = vorbtest::MakeTempDir("delete");
  std::string outside = vorbtest::MakeTempDir("outside");
  vorbtest::WriteFile(outside + "/keep", "kept");
  MakeFolder(a + "/tree");
  MakeFolder(a + "/tree/sub");
  vorbtest::WriteFile(a + "/tree/sub/.hidden", "x");
  nativetest::MakeLink(outside, a + "/tree/sub/out");
  EXPECT_TRUE(utilDeleteFolder(a + "/tree"));
  EXPECT_TRUE(EntriesOf(a).empty());
  EXPECT_EQ(vorbtest::ReadFile(outside + "/keep"), "kept");
}

// The log holds exactly one line, so the empty path succeeds silently and the missing folder
// accounts for the message.
TEST(DeleteFolder, EmptyPathIsDoneAndNothingThereFailsWithItsLine) {
  nativetest::LogCapture log;
  EXPECT_TRUE(utilDeleteFolder(""));
  EXPECT_FALSE(utilDeleteFolder(vorbtest::MakeTempDir("delete") + "/missing"));
  EXPECT_EQ(
      log.NativeLines(),
      std::vector<std::string>{
          "INFO NOTE Could not remove existing backup path. Error No such file or directory."});
}

// "full" holds just a dot file, which is enough to keep it. A plain file is refused with a
// warning, and neither the empty path nor the successful removal logs anything.
TEST(DeleteFolderIfEmpty, RemovesOnlyAnEmptyFolder) {
  std::string a = vorbtest::MakeTempDir("empty");
  MakeFolder(a + "/empty");
  MakeFolder(a + "/full");
  vorbtest::WriteFile(a + "/full/.hidden", "x");
  vorbtest::WriteFile(a + "/file", "x");
  nativetest::LogCapture log;
  EXPECT_TRUE(utilDeleteFolderIfEmpty(""));
  EXPECT_TRUE(utilDeleteFolderIfEmpty(a + "/empty"));
  EXPECT_FALSE(utilDeleteFolderIfEmpty(a + "/full"));
  EXPECT_FALSE(utilDeleteFolderIfEmpty(a + "/file"));
  EXPECT_EQ(EntriesOf(a), (std::vector<std::string>{"file", "full"}));
  EXPECT_EQ(
      log.NativeLines(),
      (std::vector<std::string>{"INFO utilDeleteFolderIfEmpty.Files exist at path. " + a + "/full.",
                                "WARN utilDeleteFolderIfEmpty.Not a directory: " + a + "/file."}));
}

TEST(RenamePathToPath, RenamesAndLogsAFailureWithItsErrorNumber) {
  std::string a = vorbtest::MakeTempDir("rename");
  vorbtest::WriteFile(a + "/from", "x");
  EXPECT_TRUE(utilRenamePathToPath(a + "/from", a + "/to"));
  EXPECT_EQ(vorbtest::ReadFile(a + "/to"), "x");
  // Capturing starts after the successful rename. The second attempt fails because "from" has
  // already been moved, which gives error 2, no such file or directory.
  nativetest::LogCapture log;
  EXPECT_FALSE(utilRenamePathToPath(a + "/from", a + "/again"));
  EXPECT_EQ(
      log.NativeLines(),
      std::vector<std::string>{
          "FATAL Failed to rename. Error code (2:No such file or directory). Directory from " + a +
          "/from to " + a + "/again."});
}

}  // namespace
