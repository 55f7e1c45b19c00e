/*
 * Checks how a path is matched to the mount that holds it and what is concluded from a file
 * system's type. The fixture writes a mount table into a temporary folder and points the mountinfo
 * setting at it, so that ReadMountTable and MountOfPath see that table in place of the machine's.
 * The remaining tests run without the fixture: one reads the machine's own table, the others pass
 * in plain strings.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/settings/Settings.h"
#include "platform/volumes/Volumes.h"
#include "tests/support/TestEnv.h"

namespace {

// Paths are resolved before they are matched, so a temporary folder that lies behind a symbolic
// link has to enter the table in its resolved form. A path that cannot be resolved is returned as
// it came.
std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? buffer : path;
}

// A mount table of the test's own below a temporary folder, with real folders
// at its mount points.
class FakeMounts : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Resolved(vorbtest::MakeTempDir("mounts"));
    for (const char* dir :
         {"/net", "/net/inner", "/with space", "/usb", "/network", "/back\\slash"})
      ASSERT_EQ(mkdir((root_ + dir).c_str(), 0755), 0) << dir;
    ASSERT_EQ(symlink((root_ + "/net").c_str(), (root_ + "/link").c_str()), 0);
    // Seven entries and one line that is none. A varying number of optional fields stands before
    // the lone dash, so type and source have to be found from the dash. A space is written as the
    // octal escape \040 and a backslash as \134. The usb folder is mounted twice, and the later
    // entry covers the earlier one.
    std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:30 / " +
        root_ +
        "/net rw shared:5 master:2 - nfs4 server:/export rw,vers=4.2\n"
        "31 22 0:31 / " +
        root_ +
        "/with\\040space rw - cifs //srv/my\\040share rw\n"
        "32 22 0:32 / " +
        root_ +
        "/usb rw,nosuid - vfat /dev/sdb1 rw\n"
        "33 30 0:33 / " +
        root_ +
        "/net/inner rw - ext4 /dev/sdc1 rw\n"
        "34 32 0:34 / " +
        root_ +
        "/usb rw - exfat /dev/sdd1 rw\n"
        "35 22 0:35 / " +
        root_ +
        "/back\\134slash rw - tmpfs tmpfs rw\n"
        "a line that is not an entry\n";
    table_ = root_ + "/mountinfo";
    vorbtest::WriteFile(table_, table);
    platform::SetSetting(platform::settings::kMountinfoFile, table_);
  }
  // The setting belongs to the process, so leaving it would send later tests to this table.
  void TearDown() override { platform::ResetSetting(platform::settings::kMountinfoFile); }

  std::string root_;
  std::string table_;
};

}  // namespace

TEST_F(FakeMounts, TheTableIsReadWithItsEscapesDecoded) {
  auto table = platform::ReadMountTable();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 7u) << "the line that is no entry is skipped";
  EXPECT_EQ((*table)[0].mountPoint, "/");
  EXPECT_EQ((*table)[0].fileSystemType, "ext4");
  EXPECT_EQ((*table)[0].source, "/dev/sda1");
  EXPECT_EQ((*table)[1].fileSystemType, "nfs4") << "optional fields before the separator";
  EXPECT_EQ((*table)[1].source, "server:/export");
  EXPECT_EQ((*table)[2].mountPoint, root_ + "/with space");
  EXPECT_EQ((*table)[2].source, "//srv/my share");
  EXPECT_EQ((*table)[6].mountPoint, root_ + "/back\\slash");
}

TEST_F(FakeMounts, ThePathBelongsToTheLongestMountPointThatHoldsIt) {
  struct Case {
    std::string path;
    std::string mountPoint;
    std::string type;
  };
  // /network starts with the text of /net but is not below it, so it falls to the root mount. /usb
  // matches two entries of equal length and gets exfat, the later one. The link and the dotted
  // path are matched by what they resolve to.
  const std::vector<Case> cases = {
      {root_ + "/net", root_ + "/net", "nfs4"},
      {root_ + "/net/inner", root_ + "/net/inner", "ext4"},
      {root_ + "/network", "/", "ext4"},
      {root_ + "/with space", root_ + "/with space", "cifs"},
      {root_ + "/usb", root_ + "/usb", "exfat"},
      {root_ + "/link", root_ + "/net", "nfs4"},
      {root_ + "/net/../usb/.", root_ + "/usb", "exfat"},
      {"/", "/", "ext4"},
  };
  for (const Case& c : cases) {
    platform::MountEntry mount;
    ASSERT_EQ(platform::MountOfPath(c.path, mount), 0) << c.path;
    EXPECT_EQ(mount.mountPoint, c.mountPoint) << c.path;
    EXPECT_EQ(mount.fileSystemType, c.type) << c.path;
  }
}

// Each failure gives an errno value and leaves the caller's entry as it was.
TEST_F(FakeMounts, PathsThatCannotBeResolvedTellWhy) {
  platform::MountEntry mount;
  mount.mountPoint = "unchanged";
  EXPECT_EQ(platform::MountOfPath(root_ + "/net/not/yet", mount), ENOENT);
  EXPECT_EQ(platform::MountOfPath("relative/path", mount), EINVAL);
  EXPECT_EQ(platform::MountOfPath("", mount), EINVAL);
  EXPECT_EQ(platform::MountOfPath(table_ + "/below-a-file", mount), ENOTDIR);
  EXPECT_EQ(mount.mountPoint, "unchanged");
}

TEST_F(FakeMounts, ATableThatCannotBeReadOrHoldsNoRootGivesEIO) {
  platform::MountEntry mount;
  platform::SetSetting(platform::settings::kMountinfoFile, root_ + "/missing");
  EXPECT_FALSE(platform::ReadMountTable());
  EXPECT_EQ(platform::MountOfPath(root_ + "/net", mount), EIO);
  // This table can be read but has no mount point that holds the path.
  vorbtest::WriteFile(table_, "30 22 0:30 / /elsewhere rw - nfs4 server:/export rw\n");
  platform::SetSetting(platform::settings::kMountinfoFile, table_);
  EXPECT_EQ(platform::MountOfPath(root_ + "/net", mount), EIO);
}

TEST(Volumes, TheMachinesOwnTableHoldsTheRoot) {
  platform::MountEntry mount;
  ASSERT_EQ(platform::MountOfPath("/", mount), 0);
  EXPECT_EQ(mount.mountPoint, "/");
  EXPECT_FALSE(mount.fileSystemType.empty());
}

TEST(Volumes, NetworkDrivesAreKnownByTheirFileSystemType) {
  for (const char* type :
       {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "afs", "9p", "ceph",
        "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2", "afpfs"})
    EXPECT_TRUE(platform::IsNetworkFileSystemType(type)) << type;
  // A bare fuse or fuseblk does not count as a network type; the part after the dot decides, as in
  // fuse.sshfs.
  for (const char* type :
       {"ext4", "xfs", "btrfs", "tmpfs", "vfat", "overlay", "fuse", "fuseblk", ""})
    EXPECT_FALSE(platform::IsNetworkFileSystemType(type)) << type;
}

TEST(Volumes, CaseSensitivityFollowsTheFileSystemType) {
  for (const char* type : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "hfsplus"})
    EXPECT_FALSE(platform::IsCaseSensitiveFileSystemType(type)) << type;
  for (const char* type : {"ext4", "xfs", "btrfs", "tmpfs", "nfs4", "overlay"})
    EXPECT_TRUE(platform::IsCaseSensitiveFileSystemType(type)) << type;
}

// The root has no last component and keeps its slash; a trailing slash is not counted.
TEST(Volumes, AVolumeIsNamedByTheLastComponentOfItsMountPoint) {
  EXPECT_EQ(platform::VolumeNameOfMountPoint("/"), "/");
  EXPECT_EQ(platform::VolumeNameOfMountPoint("/media/user/My Disk"), "My Disk");
  EXPECT_EQ(platform::VolumeNameOfMountPoint("/mnt/usb/"), "usb");
}
