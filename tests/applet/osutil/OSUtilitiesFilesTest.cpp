// KeyfoldOSUtilities: files, folders, the user's folders, texts and pools.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "applet/osutil/KeyfoldOSUtilities.h"
#include "platform/settings/Settings.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"

namespace {

using nativetest::EntriesOf;
using nativetest::MakeFolder;
using nativetest::MakeLink;
using vorbtest::Exists;
using vorbtest::ModeOf;

// A folder tree: a file of mode 0751, a sub-folder of mode 0700 with a file,
// and a link.
void MakeApp(const std::string& app, const std::string& marker) {
  MakeFolder(app);
  vorbtest::WriteFile(app + "/run", marker);
  // chmod is not subject to the umask, so the mode is exactly 0751. Being unusual, it shows up if
  // a copy falls back to default modes.
  chmod((app + "/run").c_str(), 0751);
  MakeFolder(app + "/Contents", 0700);
  vorbtest::WriteFile(app + "/Contents/data", "data " + marker);
  // The target is relative, so in a copied tree the alias leads to that copy's own run.
  MakeLink("run", app + "/alias");
}

// Fixes the umask so that default folder modes can be checked: 0777 without 022 is 0755. The umask
// belongs to the whole process, so the old one is put back afterwards.
class UmaskOf022 : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = umask(022); }
  void TearDown() override { umask(previous_); }
  mode_t previous_ = 0;
};

TEST(OSUtilitiesFiles, PresenceFollowsLinksAndRefusesNull) {
  std::string dir = vorbtest::MakeTempDir("present");
  vorbtest::WriteFile(dir + "/file", "x");
  MakeLink(dir + "/file", dir + "/link");
  MakeLink(dir + "/gone", dir + "/dangling");
  EXPECT_FALSE(KeyfoldOSUtilities::isFilePresent(nullptr));
  // A folder counts as present too, despite the function's name.
  EXPECT_TRUE(KeyfoldOSUtilities::isFilePresent(dir.c_str()));
  EXPECT_TRUE(KeyfoldOSUtilities::isFilePresent((dir + "/file").c_str()));
  EXPECT_TRUE(KeyfoldOSUtilities::isFilePresent((dir + "/link").c_str()));
  // The lookup goes through the link, so a link whose target is missing counts as absent.
  EXPECT_FALSE(KeyfoldOSUtilities::isFilePresent((dir + "/dangling").c_str()));
  EXPECT_FALSE(KeyfoldOSUtilities::isFilePresent((dir + "/missing").c_str()));
}

TEST(OSUtilitiesFiles, DeleteFileRemovesWhatIsThereAndReportsAFailedRemoval) {
  std::string dir = vorbtest::MakeTempDir("delete");
  MakeApp(dir + "/app", "a");
  MakeFolder(dir + "/target");
  vorbtest::WriteFile(dir + "/target/keep", "keep");
  MakeLink(dir + "/target", dir + "/link");
  unsigned errorCode = 7;
  EXPECT_TRUE(KeyfoldOSUtilities::utilDeleteFile(dir + "/app", errorCode));
  EXPECT_FALSE(Exists(dir + "/app"));
  EXPECT_TRUE(KeyfoldOSUtilities::utilDeleteFile(dir + "/link", errorCode));
  EXPECT_FALSE(Exists(dir + "/link"));
  EXPECT_EQ(vorbtest::ReadFile(dir + "/target/keep"), "keep")
      << "a link goes, not what it leads to";
  EXPECT_TRUE(KeyfoldOSUtilities::utilDeleteFile(dir + "/missing", errorCode));
  EXPECT_EQ(errorCode, 7u) << "nothing to remove leaves the code alone";
  EXPECT_TRUE(KeyfoldOSUtilities::utilDeleteFile("", errorCode));
  EXPECT_EQ(errorCode, static_cast<unsigned>(-80));

  vorbtest::WriteFile(dir + "/target/locked", "x");
  nativetest::OpenTestRootToOthers();
  chmod(dir.c_str(), 0755);
  int status = vorbtest::RunAsNobody([&] {
    unsigned code = 0;
    bool removed = KeyfoldOSUtilities::utilDeleteFile(dir + "/target/locked", code);
    return !removed && code == EACCES ? 0 : 1;
  });
  if (status < 0 || status == 254) GTEST_SKIP() << "cannot become nobody here";
  EXPECT_EQ(status, 0) << "a refused removal is false with its errno value";
  EXPECT_TRUE(Exists(dir + "/target/locked"));
}

TEST_F(UmaskOf022, FoldersAreMadeWithDefaultModesAndEmptiedInPlace) {
  std::string dir = vorbtest::MakeTempDir("folders");
  std::string deep = dir + "/a/b/c";
  EXPECT_TRUE(KeyfoldOSUtilities::utilCreateDirectoryPath(deep));
  EXPECT_TRUE(KeyfoldOSUtilities::utilCreateDirectoryPath(deep)) << "an existing folder is fine";
  for (const std::string& folder : {dir + "/a", dir + "/a/b", deep})
    EXPECT_EQ(ModeOf(folder), 0755u) << folder;
  vorbtest::WriteFile(dir + "/file", "x");
  std::string file = dir + "/file";
  EXPECT_FALSE(KeyfoldOSUtilities::utilCreateDirectoryPath(file));
  std::string under = dir + "/file/sub";
  EXPECT_FALSE(KeyfoldOSUtilities::utilCreateDirectoryPath(under));

  std::string app = dir + "/app";
  MakeApp(app, "x");
  chmod(app.c_str(), 0700);
  EXPECT_TRUE(KeyfoldOSUtilities::utilDeleteFolderContents(app));
  EXPECT_TRUE(EntriesOf(app).empty());
  EXPECT_EQ(ModeOf(app), 0755u) << "made again with default attributes";
  std::string missing = dir + "/missing";
  EXPECT_FALSE(KeyfoldOSUtilities::utilDeleteFolderContents(missing));
  EXPECT_FALSE(Exists(missing));

  EXPECT_TRUE(KeyfoldOSUtilities::utilDeleteFolder(dir + "/a"));
  EXPECT_FALSE(Exists(dir + "/a"));
  EXPECT_FALSE(KeyfoldOSUtilities::utilDeleteFolder(dir + "/a"));
}

TEST_F(UmaskOf022, TemporaryFoldersLieBelowTheRootPrefix) {
  std::string out;
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetTempPath(out));
  EXPECT_EQ(out, vorbtest::TestRoot() + "/machine/tmp/") << "with its trailing /";
  std::string made = "unset";
  ASSERT_TRUE(KeyfoldOSUtilities::utilCreateAndGetTempFolderPath(made));
  // rfind with position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(made.rfind(out, 0), 0u) << made;
  // The folder's name adds 36 characters, the length of a UUID text, with no slash at the end.
  EXPECT_EQ(made.size(), out.size() + 36);
  EXPECT_TRUE(vorbtest::IsFolderItself(made));
  EXPECT_EQ(ModeOf(made), 0755u);
}

TEST(OSUtilitiesFiles, CopyAppCopiesOrReplacesAWholeFolder) {
  std::string dir = vorbtest::MakeTempDir("copyapp");
  std::string src = dir + "/New.app";
  std::string dst = dir + "/Installed.app";
  MakeApp(src, "new");
  MakeApp(dst, "old");
  vorbtest::WriteFile(dst + "/only-old", "old");

  EXPECT_FALSE(KeyfoldOSUtilities::utilCopyApp(src, dst, true))
      << "keepExisting keeps the installed copy";
  EXPECT_EQ(vorbtest::ReadFile(dst + "/run"), "old");

  EXPECT_TRUE(KeyfoldOSUtilities::utilCopyApp(src, dst, false));
  EXPECT_EQ(EntriesOf(dst), (std::vector<std::string>{"Contents", "alias", "run"}));
  EXPECT_EQ(vorbtest::ReadFile(dst + "/run"), "new");
  EXPECT_EQ(vorbtest::ReadFile(dst + "/Contents/data"), "data new");
  EXPECT_EQ(ModeOf(dst + "/run"), 0751u);
  EXPECT_EQ(ModeOf(dst + "/Contents"), 0700u);
  EXPECT_TRUE(vorbtest::IsLink(dst + "/alias"));
  EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"Installed.app", "New.app"}))
      << "nothing left beside it";

  std::string fresh = dir + "/Fresh.app";
  EXPECT_TRUE(KeyfoldOSUtilities::utilCopyApp(src, fresh, true));
  EXPECT_EQ(vorbtest::ReadFile(fresh + "/run"), "new");

  vorbtest::WriteFile(dir + "/file.app", "a file");
  EXPECT_FALSE(KeyfoldOSUtilities::utilCopyApp(src, dir + "/file.app", false));
  EXPECT_EQ(vorbtest::ReadFile(dir + "/file.app"), "a file");
  std::string notFolder = dir + "/file.app";
  EXPECT_FALSE(KeyfoldOSUtilities::utilCopyApp(notFolder, dir + "/Other.app", false));
  std::string inside = dst + "/Inner.app";
  EXPECT_FALSE(KeyfoldOSUtilities::utilCopyApp(dst, inside, false)) << "no copy into itself";
  EXPECT_FALSE(Exists(inside));
}

TEST(OSUtilitiesFiles, ACopyThatFailsMidwayLeavesTheDestinationWhole) {
  std::string dir = vorbtest::MakeTempDir("midway");
  std::string src = dir + "/New.app";
  std::string dst = dir + "/Installed.app";
  MakeApp(src, "new");
  vorbtest::WriteFile(src + "/Contents/zz-unreadable", "secret");
  chmod((src + "/Contents/zz-unreadable").c_str(), 0);
  MakeApp(dst, "old");
  nativetest::OpenTestRootToOthers();
  long uid = nativetest::NobodyUid();
  long gid = nativetest::NobodyGid();
  if (uid < 0) GTEST_SKIP() << "no user nobody";
  for (const std::string& path : {dir, src, src + "/run", src + "/Contents", src + "/Contents/data",
                                  src + "/Contents/zz-unreadable", dst, dst + "/run",
                                  dst + "/Contents", dst + "/Contents/data"})
    ASSERT_EQ(lchown(path.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)), 0) << path;
  int status = vorbtest::RunAsNobody([&] {
    std::string from = src;
    return KeyfoldOSUtilities::utilCopyApp(from, dst, false) ? 1 : 0;
  });
  if (status < 0 || status == 254) GTEST_SKIP() << "cannot become nobody here";
  EXPECT_EQ(status, 0) << "an unreadable file fails the copy";
  EXPECT_EQ(vorbtest::ReadFile(dst + "/run"), "old");
  EXPECT_EQ(vorbtest::ReadFile(dst + "/Contents/data"), "data old");
  EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"Installed.app", "New.app"}))
      << "no partial copy stays";
}

TEST(OSUtilitiesFiles, CopyToAPathNeedsTheTargetFree) {
  std::string dir = vorbtest::MakeTempDir("copyto");
  std::string src = dir + "/app";
  MakeApp(src, "x");
  EXPECT_TRUE(KeyfoldOSUtilities::utilCopySrcFolderToDestFolder(src, dir + "/copy"));
  EXPECT_EQ(vorbtest::ReadFile(dir + "/copy/Contents/data"), "data x");
  // Unlike utilCopyApp, this one has no way to replace: an existing target makes it fail.
  EXPECT_FALSE(KeyfoldOSUtilities::utilCopySrcFolderToDestFolder(src, dir + "/copy"));
  // The source may also be a single file, whose mode is carried over.
  std::string file = src + "/run";
  EXPECT_TRUE(KeyfoldOSUtilities::utilCopySrcFolderToDestFolder(file, dir + "/run-copy"));
  EXPECT_EQ(ModeOf(dir + "/run-copy"), 0751u);
  std::string missing = dir + "/missing";
  EXPECT_FALSE(KeyfoldOSUtilities::utilCopySrcFolderToDestFolder(missing, dir + "/x"));
}

class UserFolders : public ::testing::Test {
 protected:
  // The setting outlives a test, and TearDown also runs after a failed assertion or a skip, so the
  // value cannot reach the next test.
  void TearDown() override { platform::ResetSetting(platform::settings::kConsoleUser); }
};

TEST_F(UserFolders, FollowTheConsoleUserSetting) {
  std::string home = vorbtest::TestHome();
  std::string out = "unset";
  EXPECT_TRUE(KeyfoldOSUtilities::util_getUserFolderPath(out));
  EXPECT_EQ(out, home);

  platform::SetSetting(platform::settings::kConsoleUser, "");
  out = "unset";
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetUserFolderPath(out));
  EXPECT_EQ(out, home) << "nobody at the console: the effective user's home";
  out = "unchanged";
  EXPECT_FALSE(KeyfoldOSUtilities::utilGetUserFolderPathNew(out));
  EXPECT_EQ(out, "unchanged");

  platform::SetSetting(platform::settings::kConsoleUser, "nobody");
  if (nativetest::NobodyUid() < 0) GTEST_SKIP() << "no user nobody";
  std::string nobodyHome = getpwnam("nobody")->pw_dir;
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetUserFolderPath(out));
  EXPECT_EQ(out, nobodyHome) << "another console user's home comes from the passwd entry";
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetUserFolderPathNew(out));
  EXPECT_EQ(out, nobodyHome);
  EXPECT_TRUE(KeyfoldOSUtilities::util_getUserFolderPath(out));
  EXPECT_EQ(out, home) << "the effective user's home does not follow the console";

  platform::ResetSetting(platform::settings::kConsoleUser);
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetUserFolderPath(out))
      << "unset: whoever logind says, else the effective user";
  EXPECT_EQ(out.rfind('/', 0), 0u);
}

TEST_F(UserFolders, AppDataIsTheFirstCreatableWritableCandidate) {
  platform::SetSetting(platform::settings::kConsoleUser, "");
  std::string home = vorbtest::TestHome();
  std::string out;
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetUserAppDataPath(out));
  EXPECT_EQ(out, home + "/Applications");
  // The path is returned without being created, so a caller has to make the folder before writing
  // there.
  EXPECT_FALSE(Exists(home + "/Applications")) << "nothing is made";
}

TEST(OSUtilitiesFiles, CompanionFoldersAreBelowTheLocalUtilitiesFolder) {
  std::string root = vorbtest::TestRoot() + "/machine";
  std::string out;
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetTvqKDLPath(out));
  // The paths carry the test's root prefix in front of /opt, which keeps the test off the real
  // machine folders.
  EXPECT_EQ(out, root + "/opt/Trellis");
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetSlfxKDLPath(out));
  EXPECT_EQ(out, root + "/opt/Zorvan Skyloft");
}

TEST(OSUtilitiesFiles, TextsAreCopiedUpToTheirNulAndPoolsAreTokens) {
  std::string out = "unchanged";
  EXPECT_FALSE(KeyfoldOSUtilities::utilGetUtf8StringFromUnicodeString(nullptr, out));
  EXPECT_FALSE(KeyfoldOSUtilities::utilGetOSStringFromUTF8String(nullptr, out));
  EXPECT_EQ(out, "unchanged");
  // The array goes on after an embedded NUL, but the functions take a pointer without a length, so
  // only the five bytes before the NUL are copied.
  const char text[] = "caf\xC3\xA9\0after";
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetUtf8StringFromUnicodeString(text, out));
  EXPECT_EQ(out, "caf\xC3\xA9");
  // An empty text is a success and overwrites the output, unlike null, which fails and leaves it
  // unchanged.
  EXPECT_TRUE(KeyfoldOSUtilities::utilGetOSStringFromUTF8String("", out));
  EXPECT_EQ(out, "");
  void* pool = KeyfoldOSUtilities::utilGetPool();
  EXPECT_NE(pool, nullptr);
  KeyfoldOSUtilities::utilReleasePool(pool);
  // Releasing null is allowed.
  KeyfoldOSUtilities::utilReleasePool(nullptr);
}

TEST(OSUtilitiesFiles, NoMemberWritesALogLine) {
  // Constructed before the calls so that it can catch whatever they log. Their results are ignored
  // because only silence is tested, on failing paths as well as successful ones.
  nativetest::LogCapture log;
  std::string dir = vorbtest::MakeTempDir("quiet");
  unsigned code = 0;
  std::string missing = dir + "/missing";
  KeyfoldOSUtilities::utilDeleteFile(missing, code);
  KeyfoldOSUtilities::utilDeleteFolder(missing);
  KeyfoldOSUtilities::utilCopyApp(missing, dir + "/x", false);
  std::string out;
  KeyfoldOSUtilities::utilCreateAndGetTempFolderPath(out);
  KeyfoldOSUtilities::utilGetUserAppDataPath(out);
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
