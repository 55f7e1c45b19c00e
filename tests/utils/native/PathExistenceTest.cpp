/*
 * Checks the existence and permission probes against real entries made in temporary folders. The
 * existence cases are a table, with one row for each kind of entry and the three answers expected
 * for it. The permission cases run once in this process and once in a child that has switched to
 * nobody, since root is not held back by mode bits.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/PathExistence.h"

namespace {

using nativetest::MakeFolder;
using nativetest::MakeLink;

TEST(PathExistence, TellsFoldersFilesAndLinksApart) {
  std::string dir = vorbtest::MakeTempDir("exist");
  MakeFolder(dir + "/folder");
  vorbtest::WriteFile(dir + "/file", "x");
  MakeLink(dir + "/folder", dir + "/linkToFolder");
  MakeLink(dir + "/file", dir + "/linkToFile");
  // The target is never made. The entry itself still counts as a path, but it is neither a file
  // nor a folder, so the path probe must not follow links while the other two do.
  MakeLink(dir + "/missing", dir + "/dangling");
  struct Case {
    const char* name;
    bool path, file, folder;
  } cases[] = {
      {"folder", true, false, true},    {"linkToFolder", true, false, true},
      {"file", true, true, false},      {"linkToFile", true, true, false},
      {"dangling", true, false, false}, {"nothing", false, false, false},
  };
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name;
    EXPECT_EQ(utilPathExists(path), c.path) << c.name;
    EXPECT_EQ(utilFileExitsAtPath(path), c.file) << c.name;
    EXPECT_EQ(utilFolderExitsAtPath(path), c.folder) << c.name;
  }
}

// A readable and writable file still gets false, so the answer depends on the kind of entry as
// well as on its mode.
TEST(PathExistence, PermissionIsFalseWithoutAFolder) {
  std::string dir = vorbtest::MakeTempDir("perm");
  vorbtest::WriteFile(dir + "/file", "x");
  for (PermissionType type : {kPermissionRead, kPermissionWrite}) {
    EXPECT_TRUE(utilFolderHasPermission(dir, type));
    EXPECT_FALSE(utilFolderHasPermission(dir + "/file", type));
    EXPECT_FALSE(utilFolderHasPermission(dir + "/missing", type));
  }
}

TEST(PathExistence, PermissionFollowsTheModeForAnUnprivilegedProcess) {
  if (nativetest::NobodyUid() < 0) GTEST_SKIP() << "no user nobody";
  nativetest::OpenTestRootToOthers();
  std::string dir = vorbtest::MakeTempDir("perm");
  MakeFolder(dir + "/readOnly", 0755);
  MakeFolder(dir + "/closed", 0700);
  MakeFolder(dir + "/open", 0777);
  int status = vorbtest::RunAsNobody([&] {
    const PermissionType other =
        static_cast<PermissionType>(7);  // any value but 1 asks for writing
    bool ok = utilFolderHasPermission(dir + "/readOnly", kPermissionRead) &&
              !utilFolderHasPermission(dir + "/readOnly", kPermissionWrite) &&
              !utilFolderHasPermission(dir + "/readOnly", other) &&
              !utilFolderHasPermission(dir + "/closed", kPermissionRead) &&
              utilFolderHasPermission(dir + "/open", kPermissionWrite) &&
              utilFolderHasPermission(dir + "/open", other);
    // Failed expectations in the child would not reach this process, so all six answers are folded
    // into the exit status.
    return ok ? 0 : 1;
  });
  if (status == -2 || status == 254) GTEST_SKIP() << "cannot switch to nobody";
  EXPECT_EQ(status, 0);
}

}  // namespace
