#include <gtest/gtest.h>

#include "platform/paths/MachinePaths.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"

TEST(MachinePaths, MachineFoldersLieBelowTheRootPrefix) {
  EXPECT_EQ(platform::MachinePath("/var/lib/Zorvan"),
            vorbtest::TestRoot() + "/machine/var/lib/Zorvan")
      << "the test isolation sets the prefix";
  struct Case {
    const char* prefix;
    const char* path;
    const char* mapped;
  };
  const Case cases[] = {
      {"/srv/root", "/etc/Zorvan", "/srv/root/etc/Zorvan"},
      {"/srv/root/", "/opt", "/srv/root/opt"},
      {"", "/var/lib", "/var/lib"},
      {"/", "/var/lib", "/var/lib"},
      {"/srv/root", "relative/path", "relative/path"},
  };
  for (const Case& c : cases) {
    platform::SetSetting(platform::settings::kRootPrefix, c.prefix);
    EXPECT_EQ(platform::MachinePath(c.path), c.mapped) << c.prefix << " " << c.path;
  }
  platform::ResetSetting(platform::settings::kRootPrefix);
}
