#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "utils/native/UserRights.h"

namespace {

// Exit statuses of the children below.
constexpr int kFalse = 0;
constexpr int kTrue = 1;
// Differs from both answers and from 254, so the parent can tell a skipped check from a failed
// one.
constexpr int kNotApplicable = 3;

class UserRights : public ::testing::Test {
 protected:
  void TearDown() override { platform::ResetSetting(platform::settings::kAdminGroup); }
};

TEST_F(UserRights, TheAdministratorsGroupIsTheSettingAndTheEffectiveGroupCounts) {
  // The group is given as a decimal ID here and by name below; both forms are accepted.
  platform::SetSetting(platform::settings::kAdminGroup, std::to_string(getegid()));
  EXPECT_TRUE(utilIsUserAdmin()) << "the effective group is one of the user's groups";
  if (getegid() == 0 && getgrnam("nogroup") != nullptr) {
    platform::SetSetting(platform::settings::kAdminGroup, "nogroup");
    EXPECT_FALSE(utilIsUserAdmin()) << "root belongs to no nogroup here";
  }
  // A group that does not exist has no members, so the answer is false and not an error.
  platform::SetSetting(platform::settings::kAdminGroup, "no-such-group-here");
  int status = vorbtest::RunAsNobody([] { return utilIsUserAdmin() ? kTrue : kFalse; });
  if (status < 0 || status == 254) GTEST_SKIP() << "cannot become nobody here";
  EXPECT_EQ(status, kFalse);
  platform::SetSetting(platform::settings::kAdminGroup, "nogroup");
  EXPECT_EQ(vorbtest::RunAsNobody([] { return utilIsUserAdmin() ? kTrue : kFalse; }), kTrue)
      << "nobody's group is nogroup";
}

TEST_F(UserRights, AUserWithoutPasswdEntryIsNoAdministrator) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to take a user id without an entry";
  platform::SetSetting(platform::settings::kAdminGroup, "nogroup");
  int status = vorbtest::RunInChild([] {
    char name[256];
    if (getlogin_r(name, sizeof name) == 0)
      return kNotApplicable;  // the session names a login user
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(54321) != 0) return 254;
    return utilIsUserAdmin() ? kTrue : kFalse;
  });
  if (status == kNotApplicable)
    GTEST_SKIP() << "this session has a login name, so the real uid is not asked";
  EXPECT_EQ(status, kFalse) << "no passwd entry: no user to list groups of";
}

TEST_F(UserRights, RootIsOnlyTheEffectiveUserIdZero) {
  // Membership in an administrators' group plays no part here, only the effective user ID.
  EXPECT_EQ(utilIsUserRoot(), geteuid() == 0);
  int status = vorbtest::RunAsNobody([] { return utilIsUserRoot() ? kTrue : kFalse; });
  if (status < 0 || status == 254) GTEST_SKIP() << "cannot become nobody here";
  EXPECT_EQ(status, kFalse);
}

}  // namespace
