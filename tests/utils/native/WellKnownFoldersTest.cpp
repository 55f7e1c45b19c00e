#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <regex>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/WellKnownFolders.h"

namespace {

using nativetest::EntriesOf;
using nativetest::IsFolder;
using nativetest::MakeFolder;

// Sets an environment variable (or unsets it for nothing) for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into the member before the variable changes, since the pointer from
    // getenv may not survive setenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the state and not just the text: a variable that was unset before is unset again,
  // which differs from being empty.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

std::string Machine() { return platform::SettingOr(platform::settings::kRootPrefix); }

TEST(UserAppDataFolder, IsXdgDataHomeMadeWhenMissing) {
  // Two levels are missing here, so the call has to make the parent as well as the folder itself.
  std::string data = vorbtest::MakeTempDir("xdg") + "/data/home";
  ScopedEnv xdg("XDG_DATA_HOME", data);
  std::string out;
  EXPECT_TRUE(utilGetUserAppDataFolder(out));
  EXPECT_EQ(out, data);
  EXPECT_TRUE(IsFolder(data));
  EXPECT_EQ(nativetest::ModeOf(data), 0700);
}

TEST(UserAppDataFolder, WithoutXdgDataHomeIsBelowTheHome) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  std::string out;
  EXPECT_TRUE(utilGetUserAppDataFolder(out));
  EXPECT_EQ(out, vorbtest::TestHome() + "/.local/share");
  EXPECT_TRUE(IsFolder(out));
}

// Three different causes, one line each: a home of "/", a plain file where the folder should be,
// and a path that is not valid UTF-8. None of them touches the output.
TEST(UserAppDataFolder, AnUnusableHomeOrAFileInThePlaceFails) {
  std::string blocked = vorbtest::MakeTempDir("xdg") + "/file";
  vorbtest::WriteFile(blocked, "x");
  nativetest::LogCapture log;
  std::string out = "kept";
  {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", "/");
    EXPECT_FALSE(utilGetUserAppDataFolder(out));
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", blocked);
    EXPECT_FALSE(utilGetUserAppDataFolder(out));
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", vorbtest::MakeTempDir("xdg") + "/bad\xFF");
    EXPECT_FALSE(utilGetUserAppDataFolder(out));
  }
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{
                "WARN Failed in finding location information  in utilGetUserAppDataFolder error:2",
                "WARN Failed in finding location information  in utilGetUserAppDataFolder error:20",
                "WARN Error in allocating memory in utilGetUserAppDataFolder",
            }));
}

TEST(MachineFolders, LieBelowTheRootPrefix) {
  std::string support, kdl, tvq, apps;
  EXPECT_TRUE(utilGetSystemApplicationSupportFolderPath(support));
  EXPECT_TRUE(utilGetKDLPath(kdl));
  EXPECT_TRUE(utilGetTVQInstallPath(tvq));
  EXPECT_TRUE(utilGetApplicationsPath(apps));
  EXPECT_EQ(support, Machine() + "/var/lib");
  EXPECT_EQ(kdl, Machine() + "/var/lib/Zorvan");
  // Of the four paths only this one ends in a slash, so callers can append a name to it directly.
  EXPECT_EQ(tvq, Machine() + "/opt/Trellis/");
  EXPECT_EQ(apps, Machine() + "/opt");
  EXPECT_TRUE(IsFolder(Machine() + "/var/lib"));
  EXPECT_TRUE(IsFolder(Machine() + "/opt"));
}

TEST(MachineFolders, AFailedLookupGivesNoPathToBuildOn) {
  std::string prefix = vorbtest::MakeTempDir("prefix");
  vorbtest::WriteFile(prefix + "/var", "not a folder");
  vorbtest::WriteFile(prefix + "/opt", "not a folder");
  platform::SetSetting(platform::settings::kRootPrefix, prefix);
  nativetest::LogCapture log;
  std::string kdl = "kept", tvq = "kept", apps = "kept", support = "kept";
  EXPECT_TRUE(utilGetKDLPath(kdl));
  EXPECT_TRUE(utilGetApplicationsPath(apps));
  EXPECT_FALSE(utilGetTVQInstallPath(tvq));
  EXPECT_FALSE(utilGetSystemApplicationSupportFolderPath(support));
  platform::ResetSetting(platform::settings::kRootPrefix);
  EXPECT_EQ(kdl, "");
  EXPECT_EQ(apps, "");
  EXPECT_EQ(tvq, "kept");
  EXPECT_EQ(support, "kept");
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{
                "FATAL Error creating Application-Utilities install path for Mivra, Error Code: 20",
                "WARN Failed in finding location information in "
                "utilGetSystemApplicationSupportFolderPath error:20",
            }));
}

TEST(CreatableWritablePath, WalksUpToTheNearestExistingFolder) {
  std::string dir = vorbtest::MakeTempDir("creatable");
  std::string existing;
  // None of the three last components exists, so the search climbs three steps and reports the
  // folder it could start from. A leading tilde, used further down, stands for the home folder.
  EXPECT_TRUE(utilIsCreatableWritablePath((dir + "/missing/deeper/leaf").c_str(), existing));
  EXPECT_EQ(existing, dir);
  EXPECT_TRUE(EntriesOf(dir).empty());
  EXPECT_TRUE(utilIsCreatableWritablePath("~/not/there", existing));
  EXPECT_EQ(existing, vorbtest::TestHome());
}

TEST(CreatableWritablePath, RelativeMissingPathsAndEmptyTextsFail) {
  std::string dir = vorbtest::MakeTempDir("creatable");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string existing = "kept";
  // Climbing from "missing/leaf" runs out of components without meeting a folder, and the working
  // folder is not taken in its place although it is writable.
  EXPECT_FALSE(utilIsCreatableWritablePath("missing/leaf", existing));
  EXPECT_FALSE(utilIsCreatableWritablePath("", existing));
  EXPECT_FALSE(utilIsCreatableWritablePath(nullptr, existing));
  EXPECT_EQ(existing, "kept");
}

TEST(CreatableWritablePath, AnExistingFileWithoutSearchRightFails) {
  std::string dir = vorbtest::MakeTempDir("creatable");
  vorbtest::WriteFile(dir + "/file", "x");
  // Without any execute bit even root is refused the search right, so the result is the same for
  // whoever runs the test. The climb ends at the file because it exists.
  chmod((dir + "/file").c_str(), 0644);
  std::string existing = "kept";
  EXPECT_FALSE(utilIsCreatableWritablePath((dir + "/file/below").c_str(), existing));
  EXPECT_EQ(existing, "kept");
}

TEST(CreatableWritablePath, AFolderTheProcessCannotWriteFails) {
  if (nativetest::NobodyUid() < 0) GTEST_SKIP() << "no user nobody";
  nativetest::OpenTestRootToOthers();
  std::string dir = vorbtest::MakeTempDir("creatable");
  int status = vorbtest::RunAsNobody([&] {
    std::string existing;
    // The folder belongs to the user running the tests, so 1 would mean that nobody was told it
    // could create something there.
    return utilIsCreatableWritablePath((dir + "/new").c_str(), existing) ? 1 : 0;
  });
  if (status == -2 || status == 254) GTEST_SKIP() << "cannot switch to nobody";
  EXPECT_EQ(status, 0);
}

TEST(USFPath, TakesTheHomesApplicationsFolderWithoutMakingIt) {
  std::string home = vorbtest::TestHome();
  // The folder must exist for this candidate to be chosen, while the levels below it are only
  // appended to the path and not made.
  MakeFolder(home + "/Applications");
  std::string out;
  EXPECT_TRUE(utilGetUSFPath(out));
  EXPECT_EQ(out, home + "/Applications/Zorvan/VORB/Mivra/");
  EXPECT_TRUE(EntriesOf(home + "/Applications").empty());
}

TEST(USFPath, FallsBackThroughTheCandidates) {
  std::string home = vorbtest::MakeTempDir("usfhome");
  ScopedEnv homeEnv("HOME", home);
  vorbtest::WriteFile(home + "/Applications", "a file, not searchable");
  chmod((home + "/Applications").c_str(), 0644);
  std::string out;
  EXPECT_TRUE(utilGetUSFPath(out));
  EXPECT_EQ(out, home + "/Library/Application Support/Zorvan/VORB/Mivra/");

  vorbtest::WriteFile(home + "/Library", "a file, not searchable");
  chmod((home + "/Library").c_str(), 0644);
  EXPECT_TRUE(utilGetUSFPath(out));
  const std::regex inTmp(Machine() +
                         "/tmp/[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}/Zorvan/VORB/Mivra/");
  EXPECT_TRUE(std::regex_match(out, inTmp)) << out;
  EXPECT_EQ(EntriesOf(home), (std::vector<std::string>{"Applications", "Library"}));
}

TEST(USFPath, AnUnusableHomeIsSkipped) {
  ScopedEnv homeEnv("HOME", "/");
  std::string out;
  EXPECT_TRUE(utilGetUSFPath(out));
  // The five extra characters are those of "/tmp/"; the random part after them is not compared.
  EXPECT_EQ(out.compare(0, Machine().size() + 5, Machine() + "/tmp/"), 0) << out;
}

TEST(USfPathFromMivraPath, DropsTheLastComponent) {
  std::string out;
  // The trailing slash goes together with "Mivra", so the result ends without one.
  EXPECT_TRUE(utilGetUSfPathFromMivraPath("/h/Applications/Zorvan/VORB/Mivra/", out));
  EXPECT_EQ(out, "/h/Applications/Zorvan/VORB");
}

}  // namespace
