#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/settings/SettingNames.h"
#include "platform/settings/Settings.h"

namespace {

// name -> default cell of the README's table of settings.
std::map<std::string, std::string> ReadmeSettings() {
  std::ifstream in(VORB_README_PATH);
  std::map<std::string, std::string> rows;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    // Each second-level heading switches the section on or off; deeper ones start with "###" and
    // do not match.
    if (line.rfind("## ", 0) == 0) inSection = line == "## Settings";
    if (!inSection || line.rfind("| `", 0) != 0) continue;
    std::size_t nameEnd = line.find('`', 3);
    // The search starts before the closing bar and so finds the one that opens the last cell. For
    // "| `a` | d |" the name is "a" and the cell is " d |".
    std::size_t lastBar = line.find_last_of('|', line.size() - 2);
    if (nameEnd == std::string::npos || lastBar == std::string::npos) continue;
    rows[line.substr(3, nameEnd - 3)] = line.substr(lastBar + 1);
  }
  return rows;
}

}  // namespace

TEST(SettingNames, ReadmeTableListsExactlyTheDeclaredSettings) {
  std::map<std::string, std::string> readme = ReadmeSettings();
  ASSERT_FALSE(readme.empty()) << "no table of settings in " << VORB_README_PATH;
  std::set<std::string> declared;
  for (const platform::Setting* setting : platform::settings::kAll) {
    EXPECT_TRUE(declared.insert(setting->name).second) << setting->name << " is declared twice";
    auto row = readme.find(setting->name);
    if (row == readme.end()) {
      ADD_FAILURE() << setting->name << " is declared but missing from the README";
      continue;
    }
    // The backquotes in the search text keep a default from matching as part of a longer one.
    // Settings without a default are not compared.
    if (setting->defaultValue != nullptr && setting->defaultValue[0] != '\0') {
      EXPECT_NE(row->second.find(std::string("`") + setting->defaultValue + "`"), std::string::npos)
          << setting->name << ": the README gives the default " << row->second;
    }
  }
  for (const auto& row : readme) {
    EXPECT_EQ(declared.count(row.first), 1u) << row.first << " is in the README but not declared";
  }
}

TEST(SettingNames, DeclaredDefaultAppliesUntilAValueIsGiven) {
  const platform::Setting& tool = platform::settings::kHdiutilPath;
  EXPECT_EQ(platform::SettingOr(tool), "/usr/bin/hdiutil");
  platform::SetSetting(tool, "/opt/tool");
  EXPECT_EQ(platform::SettingOr(tool), "/opt/tool");
  // A lookup by name must reach the same value as one by declaration.
  EXPECT_EQ(*platform::GetSetting(std::string("hdiutil_path")), "/opt/tool");
  platform::ResetSetting(tool);
  EXPECT_EQ(platform::SettingOr(tool), "/usr/bin/hdiutil");
  // A setting without a default reads as unset, and as "" through SettingOr.
  platform::ResetSetting(platform::settings::kConsoleUser);
  // Cleared as well, so that a value from the environment of the test run cannot count as given.
  unsetenv("VORB_CONSOLE_USER");
  EXPECT_FALSE(platform::GetSetting(platform::settings::kConsoleUser));
  EXPECT_EQ(platform::SettingOr(platform::settings::kConsoleUser), "");
}
