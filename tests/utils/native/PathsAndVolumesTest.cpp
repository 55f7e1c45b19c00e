/*
 * Checks the path helpers, first on plain strings and then against a mount table. The string tests
 * cover cutting off the last component and taking the base name, including refused input. The
 * volume tests point the mountinfo setting at a file written by the fixture, so the mount point,
 * volume name and case sensitivity come from known entries and not from the machine's own mounts.
 * Several tests preset the output value to show that a failed call leaves it as it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/PathsAndVolumes.h"

namespace {

// A trailing slash does not count as a component, so /a/b/ becomes /a. The root stays as it is,
// and a single relative name leaves an empty string, all with a true answer.
TEST(RemoveFileSpec, DropsTheLastComponent) {
  struct Case {
    const char* path;
    const char* result;
  } cases[] = {{"/a/b/c.db", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", "/"}, {"x", ""},
               {"x/y", "x"}};
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_TRUE(utilRemoveFileSpec(path)) << c.path;
    EXPECT_EQ(path, c.result) << c.path;
  }
}

TEST(RemoveFileSpec, InvalidUtf8IsRefusedAndLeftAlone) {
  // The byte C3 opens a two-byte UTF-8 sequence, but a slash follows where a continuation byte has
  // to be.
  std::string path = "/a/b\xC3/c";
  EXPECT_FALSE(utilRemoveFileSpec(path));
  EXPECT_EQ(path, "/a/b\xC3/c");
}

TEST(FilePathBaseName, IsThePosixBasename) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/a/b/c.db", "c.db"}, {"/a/b/", "b"}, {"/", "/"}, {"", "."}, {"x", "x"}};
  for (const Case& c : cases) {
    std::string name = "previous";
    EXPECT_TRUE(utilGetFilePathBaseName(c.path, name)) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(FilePathBaseName, APathBeyondPathMaxFailsWithItsLine) {
  // PATH_MAX counts the terminating null, so this many characters is one too long.
  std::string path(PATH_MAX, 'p');
  nativetest::LogCapture log;
  std::string name = "kept";
  EXPECT_FALSE(utilGetFilePathBaseName(path, name));
  EXPECT_EQ(name, "kept");
  ASSERT_EQ(log.NativeLines().size(), 1u);
  // The 47 characters compared end after the second p of the quoted path; the rest of the long
  // line is not checked.
  EXPECT_EQ(log.NativeLines()[0].compare(0, 47, "ERROR Unable to get path base name of path: 'pp"),
            0);
}

}  // namespace

namespace {

// A mount table of the test's own: the root file system, and a FAT volume
// and a volume with a blank in its name below a test folder.
class Volumes : public ::testing::Test {
 protected:
  void SetUp() override {
    char resolved[PATH_MAX];
    // The table must hold the path without links, because a temporary folder reached through a
    // link would not match its mount points.
    ASSERT_NE(realpath(vorbtest::MakeTempDir("volumes").c_str(), resolved), nullptr);
    dir_ = resolved;
    nativetest::MakeFolder(dir_ + "/usb");
    nativetest::MakeFolder(dir_ + "/my disk");
    std::string table = dir_ + "/mountinfo";
    // Both volumes have entry 21, the root, as their parent. The file system type follows the lone
    // dash, and mountinfo writes a blank in a path as the octal escape \040, which the reader has
    // to turn back.
    vorbtest::WriteFile(table,
                        "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                        "40 21 8:17 / " +
                            dir_ +
                            "/usb rw - vfat /dev/sdb1 rw\n"
                            "41 21 8:33 / " +
                            dir_ + "/my\\040disk rw - ext4 /dev/sdc1 rw\n");
    platform::SetSetting(platform::settings::kMountinfoFile, table);
  }
  void TearDown() override { platform::ResetSetting(platform::settings::kMountinfoFile); }
  std::string dir_;
};

// From usb/not/there/yet.db the search climbs to usb, the first folder that exists. The test
// folder itself lies below neither volume, so its answer is the root.
TEST_F(Volumes, TheMountPointOfAPathThatDoesNotExistYetIsItsNearestAncestorsOne) {
  std::string mountPoint;
  EXPECT_TRUE(util_getVolumePath(dir_ + "/usb/not/there/yet.db", mountPoint));
  EXPECT_EQ(mountPoint, dir_ + "/usb");
  EXPECT_TRUE(util_getVolumePath(dir_ + "/my disk", mountPoint));
  EXPECT_EQ(mountPoint, dir_ + "/my disk");
  EXPECT_TRUE(util_getVolumePath(dir_, mountPoint));
  EXPECT_EQ(mountPoint, "/");
}

TEST_F(Volumes, ARelativeOrEmptyPathFailsWithItsLine) {
  nativetest::LogCapture log;
  std::string mountPoint = "kept";
  EXPECT_FALSE(util_getVolumePath("relative/path", mountPoint));
  EXPECT_FALSE(util_getVolumePath("", mountPoint));
  EXPECT_EQ(mountPoint, "kept");
  EXPECT_EQ(log.NativeLines(),
            std::vector<std::string>(2, "ERROR Error in getting ... util_getVolumePath"));
}

// Climbing is for missing names. A regular file used as a parent is an error, even though usb
// above it is a known mount point.
TEST_F(Volumes, AFileInTheWayIsNotWalkedAround) {
  vorbtest::WriteFile(dir_ + "/usb/file", "x");
  std::string mountPoint = "kept";
  EXPECT_FALSE(util_getVolumePath(dir_ + "/usb/file/below", mountPoint));
  EXPECT_EQ(mountPoint, "kept");
}

TEST_F(Volumes, NamesAreTheLastComponentOfTheMountPoint) {
  std::string name;
  EXPECT_TRUE(utilGetVolumeNameOfPath(dir_ + "/usb/new", name));
  EXPECT_EQ(name, "usb");
  EXPECT_TRUE(utilGetVolumeNameOfPath(dir_ + "/my disk", name));
  EXPECT_EQ(name, "my disk");
  EXPECT_TRUE(utilGetVolumeNameOfPath(dir_, name));
  EXPECT_EQ(name, "/");
  nativetest::LogCapture log;
  EXPECT_FALSE(utilGetVolumeNameOfPath("", name));
  EXPECT_FALSE(utilGetVolumeNameOfPath("relative", name));
  EXPECT_EQ(name, "/");
  // The empty path is stopped with one warning before the volume lookup. The relative path gets as
  // far as the lookup, so it leaves the lookup's error and then the caller's warning.
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{"WARN utilGetVolumeNameOfPath empty path",
                                      "ERROR Error in getting ... util_getVolumePath",
                                      "WARN utilGetVolumeNameOfPath failed to get volume path."}));
}

TEST_F(Volumes, CaseSensitivityComesFromTheFileSystemType) {
  bool caseSensitive = false;
  EXPECT_TRUE(utilIsDriveCaseSensitive(dir_, caseSensitive));
  EXPECT_TRUE(caseSensitive);
  EXPECT_TRUE(utilIsDriveCaseSensitive(dir_ + "/usb", caseSensitive));
  EXPECT_FALSE(caseSensitive);
  nativetest::LogCapture log;
  // The usb volume would answer false, so a value that stays true shows that the missing path was
  // not resolved through its parent and that the output was not written.
  caseSensitive = true;
  EXPECT_FALSE(utilIsDriveCaseSensitive(dir_ + "/usb/missing", caseSensitive));
  EXPECT_TRUE(caseSensitive);
  EXPECT_TRUE(log.NativeLines().empty());
}

}  // namespace
