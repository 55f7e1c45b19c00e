#include <gtest/gtest.h>

#include <ctime>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/SystemInfo.h"

namespace {

bool Same(const os_version& v, int major, int minor, int bugFix) {
  return v.major == major && v.minor == minor && v.bugFix == bugFix;
}

TEST(OSVersionString, CutsAtDotsWithoutEmptyPieces) {
  struct Case {
    const char* text;
    int major, minor, bugFix;
  } cases[] = {
      {"10.6.8", 10, 6, 8},   {"10.7", 10, 7, 0},    {"10..5", 10, 5, 0},
      {"10.6.8.1", 10, 6, 8}, {".10.6.", 10, 6, 0},  {"12", 12, 0, 0},
      {"", 0, 0, 0},          {"x.3y.-2", 0, 3, -2}, {"6.1.0-18-amd64", 6, 1, 0},
  };
  for (const Case& c : cases) {
    os_version version{99, 99, 99};
    EXPECT_TRUE(utilGetOSVersionFromOSVersionString(c.text, version));
    EXPECT_TRUE(Same(version, c.major, c.minor, c.bugFix))
        << c.text << " gave " << version.major << "." << version.minor << "." << version.bugFix;
  }
}

TEST(OSVersionCompare, ComparesMajorThenMinorThenBugFix) {
  struct Case {
    os_version a, b;
    int result;
  } cases[] = {
      {{10, 6, 8}, {10, 7, 0}, -1}, {{10, 7, 0}, {10, 6, 8}, 1},  {{10, 6, 8}, {10, 6, 8}, 0},
      {{11, 0, 0}, {10, 15, 7}, 1}, {{10, 6, 7}, {10, 6, 8}, -1}, {{-1, 0, 0}, {0, 0, 0}, -1},
  };
  for (Case& c : cases) EXPECT_EQ(utilCompareOSVersion(c.a, c.b), c.result);
}

TEST(CurrentOSVersion, ReadsTheDistributionsVersionAndLogsIt) {
  std::string release = vorbtest::MakeTempDir("os") + "/os-release";
  vorbtest::WriteFile(release, "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12.4.1\"\n");
  platform::SetSetting(platform::settings::kOsReleaseFile, release);
  nativetest::LogCapture log;
  os_version version{0, 0, 0};
  EXPECT_TRUE(utilGetCurrentOSVersion(version));
  platform::ResetSetting(platform::settings::kOsReleaseFile);
  EXPECT_TRUE(Same(version, 12, 4, 1));
  EXPECT_EQ(log.NativeLines(), std::vector<std::string>{
                                   "DEBUG System OS Version - major = 12, minor = 4, bugFix = 1"});
}

TEST(CurrTime, IsWholeSecondsSinceTheEpoch) {
  // Reading the clock before and after gives bounds that hold even if a second passes in between.
  time_t before = std::time(nullptr);
  int64_t now = utilGetCurrTime();
  time_t after = std::time(nullptr);
  EXPECT_GE(now, static_cast<int64_t>(before));
  EXPECT_LE(now, static_cast<int64_t>(after));
}

TEST(SmallHelpers, ReadNumbersAndCompareIgnoringAsciiCase) {
  EXPECT_EQ(utilGetIntFromString("  -42abc"), -42);
  EXPECT_EQ(utilGetIntFromString("abc"), 0);
  EXPECT_EQ(utilGetLongLongFromString("9223372036854775807"), 9223372036854775807LL);
  EXPECT_EQ(utilStringCompareCaseInsensitive("Mivra", "mIVRA"), 0);
  EXPECT_LT(utilStringCompareCaseInsensitive("abc", "ABD"), 0);
  EXPECT_GT(utilStringCompareCaseInsensitive("b", "A"), 0);
  EXPECT_LT(utilStringCompareCaseInsensitive("ab", "abc"), 0);
  EXPECT_NE(utilStringCompareCaseInsensitive("\xC3\xA9", "\xC3\x89"),
            0);  // only ASCII letters fold
  EXPECT_EQ(utilStringCompareCaseInsensitive(nullptr, ""), 0);
  std::string language = "unchanged";
  EXPECT_TRUE(utilGetOSLanguage(language));
  EXPECT_EQ(language, "unchanged");
}

}  // namespace
