#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/FolderNames.h"

namespace {

using nativetest::MakeFolder;
using nativetest::MakeLink;

// Gives the path with its links resolved, or the path unchanged when realpath fails. The mount
// table and the expected names need this form, because a display name shows where a link leads.
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

TEST(SubFolderList, AppendsTheFoldersInsideLinksFollowedHiddenIncluded) {
  std::string dir = vorbtest::MakeTempDir("sub");
  MakeFolder(dir + "/a");
  MakeFolder(dir + "/b");
  MakeFolder(dir + "/.hidden");
  vorbtest::WriteFile(dir + "/c", "file");
  MakeLink(dir + "/a", dir + "/to-a");
  MakeLink(dir + "/c", dir + "/to-c");
  // "gone" is never made, so this link leads to no folder and must be left out, as must "to-c",
  // which leads to a file.
  MakeLink(dir + "/gone", dir + "/dangling");
  // A folder two levels down shows that the listing does not descend.
  MakeFolder(dir + "/a/deeper");

  std::vector<std::string> names = {"kept"};
  EXPECT_TRUE(utilGetSubFolderList(dir, names));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "kept") << "names are appended";
  // The order of directory entries is not fixed, so the appended names are sorted while "kept"
  // stays in front.
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept", ".hidden", "a", "b", "to-a"}));

  std::vector<std::string> empty;
  EXPECT_TRUE(utilGetSubFolderList(dir + "/b", empty));
  EXPECT_TRUE(empty.empty());
}

TEST(SubFolderList, AFileAMissingPathOrAnUnreadableFolderGiveFalse) {
  std::string dir = vorbtest::MakeTempDir("sub");
  vorbtest::WriteFile(dir + "/file", "x");
  MakeFolder(dir + "/closed");
  MakeFolder(dir + "/closed/inside");
  // Mode 0711 lets other users pass through the folder but not list it.
  chmod((dir + "/closed").c_str(), 0711);
  for (const std::string& path : {dir + "/file", dir + "/missing", std::string()}) {
    std::vector<std::string> names = {"kept"};
    EXPECT_FALSE(utilGetSubFolderList(path, names)) << path;
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
  }
  // The child needs search permission on the folders above "closed" too; otherwise the call would
  // fail for another reason than the one tested.
  nativetest::OpenTestRootToOthers();
  chmod(dir.c_str(), 0711);
  // Root can read a folder whatever its mode, so the check runs as nobody. The child answers 0 if
  // the listing failed and "kept" is still the single name.
  int status = vorbtest::RunAsNobody([&] {
    std::vector<std::string> names = {"kept"};
    bool listed = utilGetSubFolderList(dir + "/closed", names);
    return !listed && names.size() == 1 ? 0 : 1;
  });
  if (status < 0 || status == 254) GTEST_SKIP() << "cannot become nobody here";
  EXPECT_EQ(status, 0) << "a folder that may not be read is not an empty one";
}

class DisplayName : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Resolved(vorbtest::MakeTempDir("display"));
    for (const char* folder :
         {"/my disk", "/my disk/Documents", "/my disk/Documents/Reports", "/plain", "/plain/sub"})
      MakeFolder(dir_ + folder);
    std::string table = dir_ + "/mountinfo";
    vorbtest::WriteFile(table,
                        "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                        "41 21 8:33 / " +
                            dir_ + "/my\\040disk rw - ext4 /dev/sdc1 rw\n");
    platform::SetSetting("mountinfo_file", table);
  }
  void TearDown() override { platform::ResetSetting("mountinfo_file"); }
  std::string dir_;
};

TEST_F(DisplayName, IsTheVolumeNameThenTheNamesBelowItsMountPoint) {
  struct Case {
    std::string path;
    std::string display;
  };
  // Below "my disk" the path up to the mount point shrinks to the volume's name, with ".." and a
  // trailing slash resolved first. Paths on the root mount keep their full form.
  const std::vector<Case> cases = {
      {dir_ + "/my disk/Documents/Reports", "my disk/Documents/Reports"},
      {dir_ + "/my disk/Documents/../Documents/", "my disk/Documents"},
      {dir_ + "/my disk", "my disk"},
      {dir_ + "/plain/sub", dir_ + "/plain/sub"},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    std::string out = "unset";
    EXPECT_TRUE(utilGetDisplayNameForFolderPath(c.path, out)) << c.path;
    EXPECT_EQ(out, c.display) << c.path;
  }
  MakeLink(dir_ + "/my disk/Documents", dir_ + "/plain/docs");
  std::string out;
  EXPECT_TRUE(utilGetDisplayNameForFolderPath(dir_ + "/plain/docs", out));
  EXPECT_EQ(out, "my disk/Documents") << "a link shows where it leads";
}

TEST_F(DisplayName, AnEmptyOrMissingPathGivesFalse) {
  // The last path lies below a known mount point, yet it fails as well because the folder itself
  // is missing.
  for (const std::string& path : {std::string(), dir_ + "/missing", dir_ + "/my disk/missing"}) {
    std::string out = "unchanged";
    EXPECT_FALSE(utilGetDisplayNameForFolderPath(path, out)) << path;
    EXPECT_EQ(out, "unchanged");
  }
}

}  // namespace
