/*
 * Checks the order in which a setting is looked up: the process's own value, then the environment,
 * then the caller's default.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/settings/Settings.h"

TEST(Settings, InProcessValueWinsOverTheEnvironmentWhichWinsOverTheDefault) {
  EXPECT_EQ(platform::SettingOr("sample_name", "fallback"), "fallback");
  EXPECT_FALSE(platform::GetSetting("sample_name"));
  // The variable is VORB_ plus the setting's name in capitals, so sample_name is read from
  // VORB_SAMPLE_NAME.
  setenv("VORB_SAMPLE_NAME", "from-env", 1);
  EXPECT_EQ(platform::SettingOr("sample_name", "fallback"), "from-env");
  platform::SetSetting("sample_name", "in-process");
  EXPECT_EQ(platform::SettingOr("sample_name", "fallback"), "in-process");
  platform::ResetSetting("sample_name");
  EXPECT_EQ(platform::SettingOr("sample_name", "fallback"), "from-env");
  unsetenv("VORB_SAMPLE_NAME");
}

TEST(Settings, AnEmptyValueIsAValue) {
  setenv("VORB_EMPTY_ONE", "", 1);
  auto value = platform::GetSetting("empty_one");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "");
  unsetenv("VORB_EMPTY_ONE");
}
