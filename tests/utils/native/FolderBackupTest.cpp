#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/users/Users.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/FolderBackup.h"

namespace {

using nativetest::EntriesOf;
using nativetest::IsLink;
using nativetest::MakeFolder;

// readlink does not end its result with a NUL, so the string is built from the returned length. A
// missing entry or a plain folder gives "", which differs from the targets expected here.
std::string LinkTarget(const std::string& link) {
  char buffer[4096];
  ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  return length < 0 ? "" : std::string(buffer, static_cast<size_t>(length));
}

TEST(BackupFolder, MovesTheFolderToItsHiddenSiblingReplacingAnOlderBackup) {
  std::string x = vorbtest::MakeTempDir("backup");
  MakeFolder(x + "/Name");
  vorbtest::WriteFile(x + "/Name/new", "n");
  MakeFolder(x + "/.Name_bkp");
  vorbtest::WriteFile(x + "/.Name_bkp/old", "o");
  std::string backup;
  EXPECT_TRUE(utilBackupFolderIfExits(x + "/Name", backup));
  EXPECT_EQ(backup, x + "/.Name_bkp");
  // With nothing but the backup left in the parent, the folder was moved and not copied; the next
  // check shows that the older backup was replaced and not merged, since "old" is gone.
  EXPECT_EQ(EntriesOf(x), std::vector<std::string>{".Name_bkp"});
  EXPECT_EQ(EntriesOf(backup), std::vector<std::string>{"new"});
}

TEST(BackupFolder, NothingThereIsSuccessWithAnEmptyBackupPath) {
  nativetest::LogCapture log;
  std::string backup = "previous";
  EXPECT_TRUE(utilBackupFolderIfExits(vorbtest::MakeTempDir("backup") + "/Missing", backup));
  EXPECT_EQ(backup, "");
  EXPECT_EQ(log.NativeLines(),
            std::vector<std::string>{
                "INFO NOTE trying to backup ... Source path does not exits. So Success."});
}

TEST(BackupFolder, ARelativeNameIsBackedUpBesideIt) {
  std::string x = vorbtest::MakeTempDir("backup");
  MakeFolder(x + "/Rel");
  // The bare name resolves against the working directory of the whole process, which stays at x
  // after this test.
  ASSERT_EQ(chdir(x.c_str()), 0);
  std::string backup;
  EXPECT_TRUE(utilBackupFolderIfExits("Rel", backup));
  // "Rel" has no parent part, so the current folder "." stands in for it in the returned path.
  EXPECT_EQ(backup, "./.Rel_bkp");
  EXPECT_EQ(EntriesOf(x), std::vector<std::string>{".Rel_bkp"});
}

TEST(RenameFolderToFolder, RemovesWhatStandsAtTheDestinationFirst) {
  std::string x = vorbtest::MakeTempDir("rename");
  MakeFolder(x + "/from");
  vorbtest::WriteFile(x + "/from/a", "a");
  MakeFolder(x + "/to");
  vorbtest::WriteFile(x + "/to/b", "b");
  nativetest::LogCapture log;
  EXPECT_TRUE(utilRestoreFolder(x + "/from", x + "/to"));
  EXPECT_EQ(EntriesOf(x + "/to"), std::vector<std::string>{"a"});
  EXPECT_FALSE(util_renameFolderToFolder(x + "/from", x + "/again"));
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{
                "INFO NOTE trying to backup ... backup already exists. trying to remove...",
                "FATAL Failed to rename Error code (2:No such file or directory) the directory "
                "from " +
                    x + "/from to " + x + "/again."}));
}

TEST(CreateSymlink, LinksTheNameWithoutExtensionAndRemovesTheFolderThatStoodThere) {
  std::string x = vorbtest::MakeTempDir("symlink");
  std::string target = vorbtest::MakeTempDir("target");
  MakeFolder(x + "/Name");
  vorbtest::WriteFile(x + "/Name/old", "o");
  nativetest::LogCapture log;
  // The last extension is dropped from the link's path: "Name.app" becomes "Name", where the old
  // folder stands.
  EXPECT_TRUE(utilCreateSymlinkFromPathToPath(target, x + "/Name.app"));
  EXPECT_TRUE(IsLink(x + "/Name"));
  EXPECT_EQ(LinkTarget(x + "/Name"), target);
  // A single entry means that no ".Name_bkp" stays behind after success and that nothing called
  // "Name.app" was made.
  EXPECT_EQ(EntriesOf(x), std::vector<std::string>{"Name"});
  std::vector<std::string> lines = log.NativeLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "INFO Creating symbolic link of " + target + " to folder " + x + "/Name"),
            lines.end());
}

TEST(CreateSymlink, PutsTheFolderBackWhenTheLinkCannotBeMade) {
  std::string x = vorbtest::MakeTempDir("symlink");
  MakeFolder(x + "/Name");
  vorbtest::WriteFile(x + "/Name/kept", "k");
  std::string tooLong(5000, 'a');  // symlink(2) refuses a target beyond PATH_MAX
  nativetest::LogCapture log;
  EXPECT_FALSE(utilCreateSymlinkFromPathToPath(tooLong, x + "/Name"));
  EXPECT_EQ(EntriesOf(x), std::vector<std::string>{"Name"});
  EXPECT_EQ(vorbtest::ReadFile(x + "/Name/kept"), "k");
  // The host-style log cuts the message (it names the long target) at 1022 characters.
  const std::string expected =
      "ERROR Error Creating symbolic link for path (" + tooLong.substr(0, 900);
  std::vector<std::string> lines = log.NativeLines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& line) {
                           return line.compare(0, expected.size(), expected) == 0;
                         }),
            lines.end());
}

TEST(CreateSymlink, MakesAMissingParentForRootAndTheAdministrators) {
  if (geteuid() != 0) GTEST_SKIP() << "a folder owned by root needs root";
  auto admins = platform::LookupGroup("sudo");
  if (!admins) GTEST_SKIP() << "no group sudo";
  std::string parent = vorbtest::MakeTempDir("symlink") + "/made/here";
  // A symbolic link may name a target that does not exist, so "/target" needs no setup.
  EXPECT_TRUE(utilCreateSymlinkFromPathToPath("/target", parent + "/Tool.app"));
  EXPECT_EQ(LinkTarget(parent + "/Tool"), "/target");
  EXPECT_EQ(nativetest::OwnerOf(parent), 0);
  EXPECT_EQ(nativetest::GroupOf(parent), static_cast<long>(*admins));
  EXPECT_EQ(nativetest::ModeOf(parent), 0775);
}

}  // namespace
