#include "platform/folders/KnownFolders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/settings/Settings.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

using vorbtest::IsFolder;

using platform::FindFolder;
using platform::FolderDomain;
using platform::FolderKind;

TEST(KnownFolders, MapEachDomainAndKindToItsPlace) {
  std::string machine = platform::SettingOr(platform::settings::kRootPrefix);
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
    EXPECT_EQ(FindFolder(c.domain, c.kind, true, path), 0) << c.place;
    EXPECT_EQ(path, c.place);
    EXPECT_TRUE(IsFolder(path)) << path;
  }
}

TEST(KnownFolders, WithoutCreateAMissingFolderIsNotFound) {
  platform::SetSetting(platform::settings::kRootPrefix, vorbtest::MakeTempDir("prefix"));
  std::string path = "kept";
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kPreferences, false, path), ENOENT);
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kPreferences, true, path), 0);
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kPreferences, false, path), 0);
  platform::ResetSetting(platform::settings::kRootPrefix);
}

TEST(KnownFolders, CombinationsWithoutAPlaceAreNotFound) {
  std::string path = "kept";
  EXPECT_EQ(FindFolder(FolderDomain::kUser, FolderKind::kUtilities, true, path), ENOENT);
  EXPECT_EQ(FindFolder(FolderDomain::kSystem, FolderKind::kApplications, true, path), ENOENT);
  EXPECT_EQ(FindFolder(FolderDomain::kLocal, FolderKind::kHome, true, path), ENOENT);
  EXPECT_EQ(path, "kept");
}

}  // namespace
