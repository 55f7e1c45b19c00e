/*
 * Checks how a domain and a kind of folder are turned into a path, and when that folder is
 * created. Machine-wide places lie under a prefix taken from the settings, so the tests can create
 * them without touching the real system. The output path is written on success and checked to be
 * unchanged in several refusals. The last test acts as root for another user and checks that the
 * folders follow that user's rights and ownership.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/folders/KnownFolders.h"
#include "platform/settings/Settings.h"
#include "platform/users/Users.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

using vorbtest::IsFolder;

using platform::FindFolder;
using platform::FolderDomain;
using platform::FolderKind;

TEST(KnownFolders, MapEachDomainAndKindToItsPlace) {
  std::string machine = platform::SettingOr(platform::settings::kRootPrefix);
  // With a prefix of /p, for example, local preferences are expected at /p/etc. Some places are
  // shared on purpose: local and system support folders are both /var/lib, and applications and
  // utilities are both /opt.
  struct Case {
    FolderDomain domain;
    FolderKind kind;
    std::string place;
  } cases[] = {
      {FolderDomain::kUser, FolderKind::kHome, vorbtest::TestHome()},
      {FolderDomain::kUser, FolderKind::kApplicationSupport, std::getenv("XDG_DATA_HOME")},
      {FolderDomain::kLocal, FolderKind::kApplicationSupport, machine + "/var/lib"},
      {FolderDomain::kSystem, FolderKind::kApplicationSupport, machine + "/var/lib"},
      {FolderDomain::kLocal, FolderKind::kApplications, machine + "/opt"},
      {FolderDomain::kLocal, FolderKind::kUtilities, machine + "/opt"},
      {FolderDomain::kLocal, FolderKind::kPreferences, machine + "/etc"},
  };
  for (const Case& c : cases) {
    std::string path;
    // Creation is asked for because the places need not exist yet under the prefix; the folder
    // check below then holds for each of them.
    EXPECT_EQ(FindFolder(c.domain, c.kind, true, path), 0) << c.place;
    EXPECT_EQ(path, c.place);
    EXPECT_TRUE(IsFolder(path)) << path;
  }
}

TEST(KnownFolders, WithoutCreateAMissingFolderIsNotFound) {
  // A new, empty prefix guarantees that the preferences folder is missing at first. The three
  // calls then show it missing, made, and found without being made again.
  platform::SetSetting(platform::settings::kRootPrefix, vorbtest::MakeTempDir("prefix"));
  std::string path = "kept";
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kPreferences, false, path), ENOENT);
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kPreferences, true, path), 0);
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kPreferences, false, path), 0);
  // The setting outlives the test body, so it is put back for whatever runs next in this process.
  platform::ResetSetting(platform::settings::kRootPrefix);
}

TEST(KnownFolders, CombinationsWithoutAPlaceAreNotFound) {
  std::string path = "kept";
  // Creation is asked for here too: a combination without a place must not lead to a folder being
  // made somewhere else.
  EXPECT_EQ(FindFolder(FolderDomain::kUser, FolderKind::kUtilities, true, path), ENOENT);
  EXPECT_EQ(FindFolder(FolderDomain::kSystem, FolderKind::kApplications, true, path), ENOENT);
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kHome, true, path), ENOENT);
  EXPECT_EQ(path, "kept");
}

// Folders made for another user go by that user's rights: neither a Documents
// line naming a place outside the home nor a link planted in the home gets a
// folder made where the user could not make one, and what is made is theirs.
TEST(KnownFolders, AnotherUsersFoldersAreMadeOnlyWhereThatUserMayMakeThem) {
  if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
  // The user must be able to reach the home through the test's root.
  struct stat root;
  // The mode is remembered because the root is opened up for this test and restored at the end.
  // 0711 lets the other user pass through the root without listing it.
  ASSERT_EQ(stat(vorbtest::TestRoot().c_str(), &root), 0);
  ASSERT_EQ(chmod(vorbtest::TestRoot().c_str(), 0711), 0);
  const std::string base = vorbtest::MakeTempDir("another");
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  const platform::UserAccount user{65534, 65534, "stranger", base + "/home"};
  const std::string guarded = base + "/guarded";  // root's, closed to the user
  // The home comes before the folder inside it, since mkdir needs an existing parent. All three
  // start out owned by root; the next loop hands over the home and its .config but leaves
  // "guarded" with root.
  for (const std::string& folder : {guarded, user.home, user.home + "/.config"}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
  }
  for (const std::string& folder : {user.home, user.home + "/.config"}) {
    ASSERT_EQ(chown(folder.c_str(), user.uid, user.gid), 0) << folder;
  }
  vorbtest::WriteFile(user.home + "/.config/user-dirs.dirs",
                      "XDG_DOCUMENTS_DIR=\"" + guarded + "/docs\"\n");
  // With this link the usual .local/share would end up as guarded/share, a place where root could
  // create a folder but the user could not.
  ASSERT_EQ(symlink(guarded.c_str(), (user.home + "/.local").c_str()), 0);
  const struct {
    FolderKind kind;
    std::string outside;
  } cases[] = {{FolderKind::kDocuments, guarded + "/docs"},
               {FolderKind::kApplicationSupport, guarded + "/share"}};
  for (const auto& c : cases) {
    std::string path = "kept";
    // Any error will do, because which one appears depends on where the attempt stops. What counts
    // is that no folder was made and the path was left alone.
    EXPECT_NE(platform::FindUserFolder(user, c.kind, true, path), 0) << c.outside;
    EXPECT_EQ(path, "kept");
    EXPECT_FALSE(vorbtest::Exists(c.outside));
  }
  // Inside the home the folders are made, and belong to the user.
  vorbtest::WriteFile(user.home + "/.config/user-dirs.dirs",
                      "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // The planted link has to go first; only then can .local be made as a real folder of the home.
  ASSERT_EQ(unlink((user.home + "/.local").c_str()), 0);
  // $HOME in the user's file has to mean that user's home, not the one in the environment of the
  // running process.
  const struct {
    FolderKind kind;
    std::string place;
  } inside[] = {{FolderKind::kDocuments, user.home + "/Papers"},
                {FolderKind::kApplicationSupport, user.home + "/.local/share"}};
  for (const auto& c : inside) {
    std::string path;
    EXPECT_EQ(platform::FindUserFolder(user, c.kind, true, path), 0) << c.place;
    EXPECT_EQ(path, c.place);
    struct stat info;
    ASSERT_EQ(stat(c.place.c_str(), &info), 0) << c.place;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // A folder made plainly by this root process would belong to uid 0, so these checks show that
    // it was made as the user or handed over.
    EXPECT_EQ(info.st_uid, user.uid);
    EXPECT_EQ(info.st_gid, user.gid);
  }
  EXPECT_EQ(chmod(vorbtest::TestRoot().c_str(), root.st_mode & 07777), 0);
}

}  // namespace
