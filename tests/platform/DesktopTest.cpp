#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/desktop/DesktopOpener.h"
#include "platform/desktop/FolderHider.h"
#include "platform/desktop/ForegroundLauncher.h"
#include "platform/desktop/ProcessRaiser.h"
#include "platform/settings/Settings.h"
#include "tests/support/DesktopFakes.h"
#include "tests/support/TestEnv.h"

namespace {

// Points the "gio_path" setting at the argument recorder for one test.
class GioRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file must not exist before the recorder runs, because Recorded() takes a missing file to
    // mean that nothing was started.
    file_ = vorbtest::MakeTempDir("gio") + "/arguments";
    setenv("ARGS_RECORDER_FILE", file_.c_str(), 1);
    // A status inherited from the environment would make the recorder fail, so it is cleared
    // before the test as well as after it.
    unsetenv("ARGS_RECORDER_STATUS");
    platform::SetSetting(platform::settings::kGioPath, ARGS_RECORDER_PATH);
  }
  void TearDown() override {
    // Settings and environment belong to the whole process, so later tests would otherwise still
    // see the recorder.
    platform::ResetSetting(platform::settings::kGioPath);
    unsetenv("ARGS_RECORDER_FILE");
    unsetenv("ARGS_RECORDER_STATUS");
  }
  // What the recorder was given, or "(not run)".
  std::string Recorded() {
    struct stat info;
    return stat(file_.c_str(), &info) == 0 ? vorbtest::ReadFile(file_) : "(not run)";
  }
  std::string file_;
};

}  // namespace

TEST_F(GioRecorder, GioGetsOpenThenTheEndOfOptionsThenTheTarget) {
  struct Case {
    std::string target;
    bool folder;
  };
  const Case cases[] = {
      {"https://example.test/path?q=1&r=$HOME", false},
      {"mailto:someone@example.test", false},
      {"/home/user/My Folder", true},
  };
  for (const Case& c : cases) {
    platform::DesktopOpener& opener = platform::DesktopOpener::Current();
    EXPECT_TRUE(c.folder ? opener.OpenFolder(c.target) : opener.OpenURL(c.target));
    // The target must arrive as one argument: $HOME stays literal and the space in "My Folder"
    // splits nothing. The whole file is compared in each round, so one run must replace what the
    // run before wrote.
    EXPECT_EQ(Recorded(), "open\n--\n" + c.target + "\n");
  }
}

TEST_F(GioRecorder, RefusesWhatIsNoURLOrNoAbsoluteFolderWithoutRunningGio) {
  platform::DesktopOpener& opener = platform::DesktopOpener::Current();
  for (const char* url :
       {"", "no scheme", "://x", "1http://x", "http://a b", "-x:y", "ht tp://x"}) {
    EXPECT_FALSE(opener.OpenURL(url)) << url;
  }
  EXPECT_FALSE(opener.OpenFolder(""));
  EXPECT_FALSE(opener.OpenFolder("relative/folder"));
  EXPECT_EQ(Recorded(), "(not run)");
}

TEST_F(GioRecorder, AnOpenerThatFailsOrIsMissingAnswersFalse) {
  // Two different failures must look the same to the caller: a program that runs and exits with 4,
  // and a path where there is no program to start.
  setenv("ARGS_RECORDER_STATUS", "4", 1);
  EXPECT_FALSE(platform::DesktopOpener::Current().OpenURL("https://example.test/"));
  platform::SetSetting(platform::settings::kGioPath, "/nonexistent/gio");
  EXPECT_FALSE(platform::DesktopOpener::Current().OpenFolder("/tmp"));
}

TEST(Desktop, TheForegroundLaunchIsAPlainStart) {
  pid_t pid = 0;
  using Answer = platform::ForegroundLauncher::Answer;
  EXPECT_EQ(platform::ForegroundLauncher::Current().Launch("/bin/true", {"-x"}, true, &pid),
            Answer::Started);
  ASSERT_GT(pid, 0);
  // The wait fails with ECHILD once the pid is no longer a child waiting to be collected. WNOWAIT
  // leaves an exited child in place, so this probe never reaps it itself and cannot bring about
  // the result it looks for; WNOHANG keeps a probe from blocking while the program still runs.
  EXPECT_TRUE(vorbtest::WaitFor([pid] {
    siginfo_t info;
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 &&
           errno == ECHILD;
  })) << "the launched program is reaped";
  EXPECT_EQ(platform::ForegroundLauncher::Current().Launch("/nonexistent/App", {}, false, &pid),
            Answer::Failed);
}

TEST(Desktop, NothingIsRaisedAndNoFolderFlagIsSetOnLinux) {
  EXPECT_FALSE(platform::ProcessRaiser::Current().Raise(getpid()));
  std::string dir = vorbtest::MakeTempDir("hide");
  EXPECT_FALSE(platform::FolderHider::Current().SetHidden(dir, true));
  struct stat info;
  EXPECT_EQ(stat(dir.c_str(), &info), 0) << "the folder stays where and as it was";
}

TEST(Desktop, AnInstalledFakeTakesThePlaceOfTheLinuxService) {
  // Taken before the fake exists, so that the address can be compared once the fake's scope has
  // ended.
  platform::FolderHider& onLinux = platform::FolderHider::Current();
  {
    vorbtest::FakeFolderHider fake;
    EXPECT_EQ(&platform::FolderHider::Current(), &fake);
    EXPECT_TRUE(platform::FolderHider::Current().SetHidden("/x", true));
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].first, "/x");
  }
  EXPECT_EQ(&platform::FolderHider::Current(), &onLinux);
}
