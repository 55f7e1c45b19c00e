#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "utils/native/UserFolderPath.h"

TEST(UserFolderPath, NobodyAtTheConsoleGivesTheEffectiveUsersHomeFromBoth) {
  std::string own, console;
  EXPECT_TRUE(util_getUserFolderPath(own));
  EXPECT_TRUE(utilGetUserFolderPath(console));
  EXPECT_EQ(own, vorbtest::TestHome());
  EXPECT_EQ(console, vorbtest::TestHome());
}

TEST(UserFolderPath, AnotherConsoleUserGivesThatUsersPasswdHomeWithoutSwitchingIds) {
  struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  // Copied at once, because getpwnam returns static storage that later passwd lookups may
  // overwrite.
  std::string nobodyHome = nobody->pw_dir;
  uid_t euidBefore = geteuid();
  platform::SetSetting(platform::settings::kConsoleUser, "nobody");
  std::string console, own;
  EXPECT_TRUE(utilGetUserFolderPath(console));
  EXPECT_TRUE(util_getUserFolderPath(own));
  platform::ResetSetting(platform::settings::kConsoleUser);
  // Only the console lookup follows the setting, and it does so without taking on that user's ID.
  EXPECT_EQ(console, nobodyHome);
  EXPECT_EQ(own, vorbtest::TestHome());
  EXPECT_EQ(geteuid(), euidBefore);
}
