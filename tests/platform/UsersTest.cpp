/*
 * Checks who counts as the effective user and the console user, and which home folder each gets.
 * The console user comes from the console_user setting, which the tests put in force through a
 * scoped object, while the expected homes come from the password database and the test home. HOME
 * and the setting are shared by the whole process, so the cases that change them put them back.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/settings/Settings.h"
#include "platform/users/Users.h"
#include "tests/support/TestEnv.h"

namespace {

// Puts a setting in force for one block. The reset sits in the destructor because a failing ASSERT
// returns from the test at once, and the next test would otherwise see this console user.
struct ScopedSetting {
  ScopedSetting(const char* name, const char* value) : name(name) {
    platform::SetSetting(name, value);
  }
  ~ScopedSetting() { platform::ResetSetting(name); }
  std::string name;
};

std::string PasswdHome(uid_t uid) {
  struct passwd* entry = getpwuid(uid);
  return entry ? entry->pw_dir : "";
}

}  // namespace

TEST(Users, EffectiveHomeIsAnAbsoluteHomeVariableElseThePasswdEntry) {
  EXPECT_EQ(platform::EffectiveUserHome(), vorbtest::TestHome());
  // A copy, because setenv may make the pointer that getenv gave invalid.
  std::string saved = getenv("HOME");
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(platform::EffectiveUserHome(), PasswdHome(geteuid()));
  unsetenv("HOME");
  EXPECT_EQ(platform::EffectiveUserHome(), PasswdHome(geteuid()));
  setenv("HOME", saved.c_str(), 1);
}

TEST(Users, ConsoleUserSettingNamesTheUserOrNobody) {
  EXPECT_FALSE(platform::ConsoleUser()) << "the isolation says nobody is at the console";
  struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  // Copied out now, as later password lookups may overwrite the record getpwnam points to.
  uid_t nobodyUid = nobody->pw_uid;
  std::string nobodyHome = nobody->pw_dir;
  {
    ScopedSetting setting("console_user", "nobody");
    auto user = platform::ConsoleUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, nobodyUid);
    EXPECT_EQ(user->name, "nobody");
    EXPECT_EQ(platform::ConsoleUserHome(), nobodyHome);
  }
  {
    ScopedSetting setting("console_user", std::to_string(nobodyUid).c_str());
    auto user = platform::ConsoleUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "nobody");
  }
  {
    ScopedSetting setting("console_user", "no-such-user-here");
    EXPECT_FALSE(platform::ConsoleUser());
    EXPECT_EQ(platform::ConsoleUserHome(), vorbtest::TestHome());
  }
}

TEST(Users, ConsoleUserWhoIsTheEffectiveUserGetsTheHomeVariable) {
  ScopedSetting setting("console_user", std::to_string(geteuid()).c_str());
  EXPECT_EQ(platform::ConsoleUserHome(), vorbtest::TestHome());
}

TEST(Users, LookupByNameAndByUidAgree) {
  auto byUid = platform::LookupUser(geteuid());
  ASSERT_TRUE(byUid);
  auto byName = platform::LookupUser(byUid->name);
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->uid, byUid->uid);
  EXPECT_EQ(byName->home, byUid->home);
  // Twenty digits overflow 64 bits; the lookup must fail, not wrap to some uid.
  EXPECT_FALSE(platform::LookupUser(std::string("99999999999999999999")));
}

TEST(Users, GroupsAreFoundByNameOrNumber) {
  EXPECT_EQ(platform::LookupGroup("root"), std::optional<gid_t>(0));
  EXPECT_EQ(platform::LookupGroup("0"), std::optional<gid_t>(0));
  EXPECT_FALSE(platform::LookupGroup("no-such-group-here"));
  EXPECT_FALSE(platform::LookupGroup("99999999999999999999"));
}
