// KeyfoldOSUtilities: starting programs, the process table, disk images and
// the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "applet/osutil/KeyfoldOSUtilities.h"
#include "platform/settings/Settings.h"
#include "tests/support/DesktopFakes.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"

namespace {

using Answer = platform::ForegroundLauncher::Answer;

// The copy lets a test choose the program's file name, and with it the process name, such as "a)
// (b" below. The mode is set afterwards because only bytes are copied, and the file must be
// executable to be started.
std::string CopyOfRecorder(const std::string& path) {
  vorbtest::WriteFile(path, vorbtest::ReadFile(ARGS_RECORDER_PATH));
  chmod(path.c_str(), 0755);
  return path;
}

// 0 means the callback has not run yet, which works because a started child's pid is never 0. It
// is atomic so that the polling test reads it correctly even if the callback comes from another
// thread.
std::atomic<intptr_t> calledWith{0};
// The pointer carries a number, not an address, so it is cast back and must not be dereferenced.
void* RememberArgument(void* argument) {
  calledWith = reinterpret_cast<intptr_t>(argument);
  return nullptr;
}

TEST(OSUtilitiesProcesses, StartersShareTheNativeStarterAndWriteNoLine) {
  std::string dir = vorbtest::MakeTempDir("start");
  std::string program = CopyOfRecorder(dir + "/program");
  std::string pidFile = dir + "/pid";
  setenv("ARGS_RECORDER_PID", pidFile.c_str(), 1);
  nativetest::LogCapture log;
  {
    vorbtest::FakeForegroundLauncher launcher;
    EXPECT_TRUE(KeyfoldOSUtilities::utilCreateProcess(program, {"a"}, true));
    EXPECT_TRUE(KeyfoldOSUtilities::utilCreateProcess(program, {"a"}, true, &RememberArgument));
    EXPECT_TRUE(KeyfoldOSUtilities::utilCreateProcess(program, {"a"}, true, true, nullptr));
    EXPECT_TRUE(KeyfoldOSUtilities::utilCreateProcess(program, {"a"}, true, false, nullptr));
    ASSERT_EQ(launcher.calls.size(), 4u);
    EXPECT_TRUE(launcher.calls[0].newInstance);
    EXPECT_TRUE(launcher.calls[1].newInstance);
    EXPECT_TRUE(launcher.calls[2].newInstance);
    EXPECT_FALSE(launcher.calls[3].newInstance);
    EXPECT_EQ(launcher.calls[3].arguments, std::vector<std::string>{"a"});

    launcher.answer = Answer::NotPrepared;
    vorbtest::FakeProcessRaiser neverRaised;
    vorbtest::FakeRunLoop loop;
    EXPECT_TRUE(KeyfoldOSUtilities::utilCreateProcess(program, {"a"}, true));
    EXPECT_EQ(loop.Elapsed(), std::chrono::seconds(10)) << "the same 10 s wait";
  }
  EXPECT_TRUE(log.Lines().empty()) << "not even the wait's WARN";
  EXPECT_TRUE(vorbtest::WaitFor([&] { return access(pidFile.c_str(), F_OK) == 0; }));

  std::remove(pidFile.c_str());
  EXPECT_TRUE(KeyfoldOSUtilities::utilCreateProcess(program, {}, false, &RememberArgument));
  EXPECT_TRUE(vorbtest::WaitFor(
      [&] { return access(pidFile.c_str(), F_OK) == 0 && calledWith.load() != 0; }));
  EXPECT_EQ(calledWith.load(), std::atol(vorbtest::ReadFile(pidFile).c_str()));
  EXPECT_FALSE(KeyfoldOSUtilities::utilCreateProcess("", {}, false));
  EXPECT_FALSE(KeyfoldOSUtilities::utilCreateProcess(dir + "/missing", {}, false, nullptr));
  EXPECT_TRUE(log.Lines().empty());
  unsetenv("ARGS_RECORDER_PID");
}

TEST(OSUtilitiesProcesses, TheProcessTableShowsAChildWithAnAwkwardName) {
  std::string dir = vorbtest::MakeTempDir("table");
  std::string program = CopyOfRecorder(dir + "/a) (b");
  setenv("ARGS_RECORDER_HANG", "1", 1);
  vorbtest::Subprocess child({program, "x y", "", "z"});
  unsetenv("ARGS_RECORDER_HANG");
  ASSERT_TRUE(child.started());
  unsigned long pid = static_cast<unsigned long>(child.pid());
  // The child has its name once it runs the program, not while it is a fork.
  ASSERT_TRUE(vorbtest::WaitFor([&] {
    return KeyfoldOSUtilities::utilGetProcessCommandLine(pid) == program + " x y  z";
  })) << KeyfoldOSUtilities::utilGetProcessCommandLine(pid);
  EXPECT_EQ(KeyfoldOSUtilities::utilGetParentProcessId(pid), static_cast<unsigned long>(getpid()));

  kinfo_proc* list = nullptr;
  unsigned long count = 0;
  ASSERT_EQ(KeyfoldOSUtilities::utilGetAllProcessList(&list, &count), 0);
  ASSERT_NE(list, nullptr);
  bool foundChild = false;
  bool foundSelf = false;
  for (unsigned long i = 0; i < count; ++i) {
    if (list[i].pid == child.pid()) {
      foundChild = true;
      EXPECT_STREQ(list[i].name, "a) (b");
      EXPECT_EQ(list[i].parent, getpid());
      EXPECT_EQ(list[i].uid, getuid());
    }
    foundSelf = foundSelf || list[i].pid == getpid();
  }
  EXPECT_TRUE(foundChild);
  EXPECT_TRUE(foundSelf);
  std::free(list);
}

TEST(OSUtilitiesProcesses, UnknownProcessesAndBadArgumentsGiveTheirAnswers) {
  // Once this child has ended and been waited for, its pid belongs to no process, which gives an
  // unknown pid of ordinary size.
  vorbtest::Subprocess ended({"/bin/true"});
  ASSERT_TRUE(ended.started());
  unsigned long gone = static_cast<unsigned long>(ended.pid());
  ASSERT_EQ(ended.Wait(), 0);
  // The large values guard against narrowing to 32 bits: 4294967295 would turn into -1, and
  // 99999999999 into 1215752191, which could be some other process. Each must count as unknown.
  for (unsigned long pid : {0ul, gone, 4294967295ul, 99999999999ul}) {
    EXPECT_EQ(KeyfoldOSUtilities::utilGetParentProcessId(pid), 0u) << pid;
    EXPECT_EQ(KeyfoldOSUtilities::utilGetProcessCommandLine(pid), "") << pid;
  }
  // A pid that does exist shows that the zeros above mean "unknown" and are not a fixed answer.
  EXPECT_EQ(KeyfoldOSUtilities::utilGetParentProcessId(static_cast<unsigned long>(getpid())),
            static_cast<unsigned long>(getppid()));

  unsigned long count = 5;
  kinfo_proc* list = nullptr;
  EXPECT_EQ(KeyfoldOSUtilities::utilGetAllProcessList(nullptr, &count), -1);
  EXPECT_EQ(KeyfoldOSUtilities::utilGetAllProcessList(&list, nullptr), -1);
  // A list pointer that is already set is refused, so a list the caller still owns is not
  // overwritten. The count keeps its 5 through all three refused calls.
  kinfo_proc taken{};
  kinfo_proc* set = &taken;
  EXPECT_EQ(KeyfoldOSUtilities::utilGetAllProcessList(&set, &count), -1);
  EXPECT_EQ(set, &taken);
  EXPECT_EQ(count, 5u) << "nothing changes";
}

// A stand-in for the disk-image tool: a script that records each run's
// arguments (one per line, then "--") and answers by its sub-command.
class DiskImages : public ::testing::Test {
 protected:
  // The directory has to come first because the other paths are built from it, and the setting
  // must name the script before a test calls the utilities.
  void SetUp() override {
    dir_ = vorbtest::MakeTempDir("dmg");
    runs_ = dir_ + "/runs";
    tool_ = dir_ + "/hdiutil";
    platform::SetSetting(platform::settings::kHdiutilPath, tool_);
    Script(1, 0, "");
  }
  // The setting would otherwise still name this test's script when later tests run.
  void TearDown() override { platform::ResetSetting(platform::settings::kHdiutilPath); }

  // attachStatus: the plain "attach" run; listingStatus and listing: the
  // "attach -plist" and "info -plist" runs.
  void Script(int attachStatus, int listingStatus, const std::string& listing) {
    vorbtest::WriteFile(dir_ + "/listing", listing);
    vorbtest::WriteFile(tool_,
                        "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                            runs_ +
                            "'\n"
                            "echo -- >> '" +
                            runs_ +
                            "'\n"
                            "if [ \"$2\" = -plist ]; then cat '" +
                            dir_ + "/listing'; exit " + std::to_string(listingStatus) +
                            "; fi\n"
                            "case \"$1\" in attach) exit " +
                            std::to_string(attachStatus) + ";; detach) exit " +
                            std::to_string(attachStatus) + ";; esac\nexit 9\n");
    chmod(tool_.c_str(), 0755);
    std::remove(runs_.c_str());
  }
  std::vector<std::vector<std::string>> Runs() const {
    std::vector<std::vector<std::string>> runs(1);
    std::string content = vorbtest::Exists(runs_) ? vorbtest::ReadFile(runs_) : "";
    size_t start = 0;
    for (size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = content.substr(start, end - start);
      if (line == "--") {
        runs.emplace_back();
      } else {
        runs.back().push_back(line);
      }
    }
    runs.pop_back();
    return runs;
  }

  static std::string Plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
           "</plist>\n";
  }
  static std::string Entities(const std::string& items) {
    return Plist("<dict><key>system-entities</key><array>" + items + "</array></dict>");
  }

  std::string dir_;
  std::string runs_;
  std::string tool_;
};

TEST_F(DiskImages, MountRunsAttachThenTheListingWithTheExactArguments) {
  const std::string listing = Entities(
      "<dict><key>content-hint</key><string>GUID_partition_scheme</string></dict>"
      "<dict><key>mount-point</key><string>/Volumes/Tool</string></dict>"
      "<dict><key>mount-point</key><string>/Volumes/Second</string></dict>");
  struct Case {
    std::string image;
    std::string wanted;
    bool browse;
    int attachStatus;
    std::vector<std::string> attach;
  };
  const std::vector<Case> cases = {
      {"/x/Tool.dmg",
       "",
       true,
       0,
       {"attach", "/x/Tool.dmg", "-noverify", "-noautoopen", "-noautofsck", "-readonly", "-quiet"}},
      {"/x/Tool.dmg",
       "/mnt/wanted",
       false,
       1,
       {"attach", "/x/Tool.dmg", "-noverify", "-noautoopen", "-noautofsck", "-readonly", "-quiet",
        "-mountpoint", "/mnt/wanted", "-nobrowse"}},
      {"-x.dmg",
       "-m",
       false,
       0,
       {"attach", "./-x.dmg", "-noverify", "-noautoopen", "-noautofsck", "-readonly", "-quiet",
        "-mountpoint", "./-m", "-nobrowse"}},
  };
  for (const Case& c : cases) {
    Script(c.attachStatus, 0, listing);
    std::string wanted = c.wanted;
    std::string mountPoint = "old";
    bool attachFailed = c.attachStatus == 0;
    EXPECT_TRUE(KeyfoldOSUtilities::utilMountDmgAtPath(c.image, wanted, mountPoint, c.browse,
                                                       attachFailed));
    EXPECT_EQ(attachFailed, c.attachStatus != 0);
    EXPECT_EQ(mountPoint, "/Volumes/Tool") << "the first entity with a mount point";
    std::string image = c.image[0] == '-' ? "./" + c.image : c.image;
    EXPECT_EQ(Runs(),
              (std::vector<std::vector<std::string>>{c.attach, {"attach", "-plist", image}}));
  }
}

TEST_F(DiskImages, MountAnswersFromTheAttachListing) {
  struct Case {
    int listingStatus;
    std::string listing;
    bool result;
    std::string mountPoint;
  };
  const std::vector<Case> cases = {
      {0, Entities(""), true, ""},
      {0,
       Entities(
           "<dict><key>content-hint</key><string>x</string></dict><string>/not/a/dict</string>"),
       true, ""},
      {0, Plist("<dict><key>system-entities</key><string>x</string></dict>"), false, ""},
      {0, Plist("<array/>"), false, ""},
      {0, "not a plist", false, ""},
      {1, Entities("<dict><key>mount-point</key><string>/Volumes/T</string></dict>"), false, ""},
  };
  for (const Case& c : cases) {
    Script(0, c.listingStatus, c.listing);
    std::string wanted = "/mnt/w";
    std::string mountPoint = "old";
    bool attachFailed = true;
    EXPECT_EQ(
        KeyfoldOSUtilities::utilMountDmgAtPath("/x/T.dmg", wanted, mountPoint, true, attachFailed),
        c.result)
        << c.listing;
    EXPECT_EQ(mountPoint, c.mountPoint) << "set to \"\" before the listing is asked for";
    EXPECT_FALSE(attachFailed);
  }
  platform::SetSetting(platform::settings::kHdiutilPath, dir_ + "/no-such-tool");
  std::string wanted;
  std::string mountPoint = "old";
  bool attachFailed = false;
  EXPECT_FALSE(
      KeyfoldOSUtilities::utilMountDmgAtPath("/x/T.dmg", wanted, mountPoint, true, attachFailed));
  EXPECT_TRUE(attachFailed);
  EXPECT_EQ(mountPoint, "");
}

TEST_F(DiskImages, MountWithoutBrowsingFallsBackToWhereTheImageIsAttached) {
  std::string wanted = "/mnt/wanted";
  std::string mountPoint = "old";
  bool newly = false;
  Script(0, 0, "");
  EXPECT_TRUE(
      KeyfoldOSUtilities::utilMountDmgAtPathNoBrowse("/x/a.dmg", wanted, mountPoint, false, newly));
  EXPECT_EQ(mountPoint, wanted);
  EXPECT_TRUE(newly);
  EXPECT_EQ(Runs(), (std::vector<std::vector<std::string>>{
                        {"attach", "/x/a.dmg", "-noverify", "-noautoopen", "-nobrowse",
                         "-noautofsck", "-readonly", "-quiet", "-mountpoint", "/mnt/wanted"}}));

  const std::string info = Plist(
      "<dict><key>images</key><array>"
      "<dict><key>image-path</key><string>/other.dmg</string><key>system-entities</key><array>"
      "<dict><key>mount-point</key><string>/Volumes/Other</string></dict></array></dict>"
      "<dict><key>image-path</key><string>/x/./a.dmg/</string><key>system-entities</key><array>"
      "<dict><key>content-hint</key><string>x</string></dict>"
      "<dict><key>mount-point</key><string>/Volumes/A</string></dict></array></dict>"
      "</array></dict>");
  Script(1, 0, info);
  newly = true;
  EXPECT_TRUE(
      KeyfoldOSUtilities::utilMountDmgAtPathNoBrowse("/x/a.dmg", wanted, mountPoint, false, newly));
  EXPECT_EQ(mountPoint, "/Volumes/A");
  EXPECT_FALSE(newly);
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(Runs()[1], (std::vector<std::string>{"info", "-plist"}));

  for (const std::string& image : {std::string("/x/b.dmg"), std::string("/other.dmg/x")}) {
    newly = true;
    EXPECT_FALSE(
        KeyfoldOSUtilities::utilMountDmgAtPathNoBrowse(image, wanted, mountPoint, false, newly));
    EXPECT_EQ(mountPoint, "");
    EXPECT_TRUE(newly) << "left alone when nothing was found";
  }
  Script(1, 1, info);
  EXPECT_FALSE(
      KeyfoldOSUtilities::utilMountDmgAtPathNoBrowse("/x/a.dmg", wanted, mountPoint, false, newly));
}

// The disk-image tool is the args recorder, one argument file per
// sub-command; Respond sets the status of "attach" and the listing that
// "info" prints.
class DiskImageRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSetting(platform::settings::kHdiutilPath, ARGS_RECORDER_PATH);
    setenv("ARGS_RECORDER_FILE_attach", (dir_ + "/attach").c_str(), 1);
    setenv("ARGS_RECORDER_FILE_info", (dir_ + "/info").c_str(), 1);
    setenv("ARGS_RECORDER_OUTPUT_info", (dir_ + "/listing").c_str(), 1);
  }
  void TearDown() override {
    platform::ResetSetting(platform::settings::kHdiutilPath);
    for (const char* name : {"ARGS_RECORDER_FILE_attach", "ARGS_RECORDER_FILE_info",
                             "ARGS_RECORDER_OUTPUT_info", "ARGS_RECORDER_STATUS_attach"})
      unsetenv(name);
  }
  void Respond(int attachStatus, const std::string& listing) {
    setenv("ARGS_RECORDER_STATUS_attach", std::to_string(attachStatus).c_str(), 1);
    vorbtest::WriteFile(dir_ + "/listing", listing);
    std::remove((dir_ + "/attach").c_str());
    std::remove((dir_ + "/info").c_str());
  }
  std::string Recorded(const char* subCommand) const {
    const std::string path = dir_ + "/" + subCommand;
    return vorbtest::Exists(path) ? vorbtest::ReadFile(path) : "(not run)";
  }

  const std::string dir_ = vorbtest::MakeTempDir("dmg-recorder");
};

// An empty wanted mount point is an operand like any other: the tool gets
// it, and a failed attach still finds the image where it is attached.
TEST_F(DiskImageRecorder, NoBrowseGivesAnEmptyMountPointToTheToolAndReadsTheListingAfterAFailure) {
  const std::string attachedAtA =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
      "version=\"1.0\"><dict><key>images</key><array>"
      "<dict><key>image-path</key><string>/x/a.dmg</string><key>system-entities</key><array>"
      "<dict><key>mount-point</key><string>/Volumes/A</string></dict></array></dict></array></"
      "dict></plist>\n";
  struct Case {
    const char* what;
    int attachStatus;
    std::string listing;
    bool result;
    std::string mountPoint;
    bool newlyBefore;
    bool newlyAfter;
    std::string infoArguments;
  };
  const Case cases[] = {
      {"attached by the call", 0, attachedAtA, false, "", false, true, "(not run)"},
      {"attached already", 1, attachedAtA, true, "/Volumes/A", true, false, "info\n-plist\n"},
      {"attached nowhere", 1,
       "<plist version=\"1.0\"><dict><key>images</key><array/></dict></plist>", false, "", true,
       true, "info\n-plist\n"},
  };
  for (const Case& c : cases) {
    Respond(c.attachStatus, c.listing);
    std::string wanted;
    std::string mountPoint = "old";
    bool newly = c.newlyBefore;
    EXPECT_EQ(KeyfoldOSUtilities::utilMountDmgAtPathNoBrowse("/x/a.dmg", wanted, mountPoint, false,
                                                             newly),
              c.result)
        << c.what;
    EXPECT_EQ(mountPoint, c.mountPoint) << c.what;
    EXPECT_EQ(newly, c.newlyAfter) << c.what;
    EXPECT_EQ(
        Recorded("attach"),
        "attach\n/x/"
        "a.dmg\n-noverify\n-noautoopen\n-nobrowse\n-noautofsck\n-readonly\n-quiet\n-mountpoint\n\n")
        << c.what;
    EXPECT_EQ(Recorded("info"), c.infoArguments) << c.what;
  }
}

TEST_F(DiskImages, UnmountIsTheDetachRunsStatus) {
  // The script answers detach with its first status, the one named for attach.
  Script(0, 0, "");
  EXPECT_TRUE(KeyfoldOSUtilities::utilUnmountDmgAtPath("/Volumes/A"));
  EXPECT_EQ(Runs(), (std::vector<std::vector<std::string>>{{"detach", "/Volumes/A", "-quiet"}}));
  Script(1, 0, "");
  EXPECT_FALSE(KeyfoldOSUtilities::utilUnmountDmgAtPath("-v"));
  EXPECT_EQ(Runs(), (std::vector<std::vector<std::string>>{{"detach", "./-v", "-quiet"}}));
}

TEST(OSUtilitiesDisplay, HighResolutionStartsAt144DotsPerInch) {
  EXPECT_FALSE(KeyfoldOSUtilities::IsHiDPI()) << "Linux asks no screen";
  vorbtest::FakeScreenInfo screen;
  EXPECT_FALSE(KeyfoldOSUtilities::IsHiDPI());
  // 143.9 and 144.0 sit on either side of the limit, which is inclusive: the first gives false,
  // the second true.
  for (double dpi : {72.0, 143.9, 144.0, 220.0}) {
    screen.dotsPerInch = dpi;
    EXPECT_EQ(KeyfoldOSUtilities::IsHiDPI(), dpi >= 144) << dpi;
  }
}

}  // namespace
