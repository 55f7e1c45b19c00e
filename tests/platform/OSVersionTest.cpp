#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/settings/Settings.h"
#include "platform/system/OSVersion.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnv.h"

namespace {

struct VersionCase {
  const char* text;
  bool parsed;
  long major, minor, bugFix;
};

class ParseVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ParseVersion, ReadsUpToThreeDottedNumbers) {
  const VersionCase& c = GetParam();
  // The parser must leave these at -1 when it reports failure, as the last two table rows expect.
  long major = -1, minor = -1, bugFix = -1;
  EXPECT_EQ(platform::ParseVersionText(c.text, major, minor, bugFix), c.parsed) << c.text;
  EXPECT_EQ(major, c.major) << c.text;
  EXPECT_EQ(minor, c.minor) << c.text;
  EXPECT_EQ(bugFix, c.bugFix) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseVersion,
    ::testing::Values(VersionCase{"12", true, 12, 0, 0}, VersionCase{"10.15.7", true, 10, 15, 7},
                      VersionCase{"6.1.0-18-amd64", true, 6, 1, 0},
                      VersionCase{"22.04", true, 22, 4, 0}, VersionCase{"1.2.3.4", true, 1, 2, 3},
                      VersionCase{"7.", true, 7, 0, 0}, VersionCase{"", false, -1, -1, -1},
                      VersionCase{"bookworm", false, -1, -1, -1}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
      return "text_" + vorbtest::CaseName(info.param.text);
    });

}  // namespace

TEST(OSVersion, ReadsVersionIdFromOsReleaseElseTheKernelRelease) {
  std::string file = vorbtest::MakeTempDir("osr") + "/os-release";
  vorbtest::WriteFile(file,
                      "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n");
  platform::SetSetting(platform::settings::kOsReleaseFile, file);
  EXPECT_EQ(platform::OSVersionText(), "12");
  vorbtest::WriteFile(file, "NAME=Some\n");
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(platform::OSVersionText(), names.release);
  platform::ResetSetting(platform::settings::kOsReleaseFile);
}
