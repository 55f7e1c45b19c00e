#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <sstream>

#include "platform/process/ProcessRunner.h"
#include "platform/process/ToolPaths.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"

namespace {

using platform::ProcessOptions;
using platform::ProcessOutcome;
using platform::ProcessResult;
using platform::RunProcess;

// Standard error stays uncaptured and the call waits for the end, as those fields keep their
// defaults.
ProcessOptions Capturing() {
  ProcessOptions options;
  options.captureOutput = true;
  return options;
}

// True once the child no longer exists as a zombie either (someone reaped it).
bool Reaped(pid_t pid) {
  siginfo_t info;
  // WNOWAIT leaves a finished child in place, so asking does not itself reap it. WNOHANG makes the
  // call succeed at once while the child still runs; only ECHILD says that no such child is left.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 &&
         errno == ECHILD;
}

// Processes of the group that still run (a killed grandchild may stay a
// zombie until init reaps it).
int LiveMembersOfGroup(pid_t group) {
  int live = 0;
  DIR* proc = opendir("/proc");
  // Differs from 0, so a failure here cannot pass for an empty group.
  if (proc == nullptr) return -1;
  while (struct dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string stat = vorbtest::ReadFile(std::string("/proc/") + entry->d_name + "/stat");
    // The program name in parentheses may hold spaces or a ")" of its own, so the fields are read
    // after the last one. From "42 (a) b) S 1 42" this leaves " S 1 42": state, parent and group.
    size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 1));
    char state = 0;
    long parent = 0, processGroup = 0;
    fields >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z' && state != 'X') ++live;
  }
  closedir(proc);
  return live;
}

}  // namespace

TEST(ProcessRunner, ArgumentsReachTheProgramVerbatimWithoutAShell) {
  ProcessResult run =
      RunProcess("/bin/echo", {"$HOME", "*", "a;b", "two words", "`id`"}, Capturing());
  EXPECT_EQ(run.outcome, ProcessOutcome::Exited);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.succeeded());
  EXPECT_EQ(run.output, "$HOME * a;b two words `id`\n");
}

TEST(ProcessRunner, ReportsTheExitStatusOrTheSignal) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    ProcessOutcome outcome;
    int exitStatus;
    int signal;
  };
  // Only one of the two numbers carries news: a normal exit leaves signal at 0, and death by a
  // signal leaves exitStatus at -1. The last program kills itself, as $$ is Perl's own process id.
  const Case cases[] = {
      {"/bin/true", {}, ProcessOutcome::Exited, 0, 0},
      {"/bin/false", {}, ProcessOutcome::Exited, 1, 0},
      {"/usr/bin/perl", {"-e", "exit 3"}, ProcessOutcome::Exited, 3, 0},
      {"/usr/bin/perl", {"-e", "kill 'KILL', $$"}, ProcessOutcome::Signalled, -1, SIGKILL},
  };
  for (const Case& c : cases) {
    ProcessResult run = RunProcess(c.program, c.arguments);
    EXPECT_EQ(run.outcome, c.outcome) << c.program;
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.program;
    EXPECT_EQ(run.signal, c.signal) << c.program;
    EXPECT_GT(run.pid, 0);
  }
}

TEST(ProcessRunner, AProgramThatCannotStartIsToldApartFromOneThatFails) {
  std::string dir = vorbtest::MakeTempDir("runner");
  vorbtest::WriteFile(dir + "/data", "not a program\n");
  vorbtest::WriteFile(dir + "/garbage", "\x01\x02\x03 not an executable format\n");
  ASSERT_EQ(chmod((dir + "/garbage").c_str(), 0755), 0);
  struct Case {
    std::string program;
    int startError;
  };
  const Case cases[] = {
      {"", ENOENT},  {"/nonexistent/hdiutil", ENOENT}, {dir + "/data", EACCES},
      {dir, EACCES}, {dir + "/garbage", ENOEXEC},
  };
  for (const Case& c : cases) {
    ProcessResult run = RunProcess(c.program, {}, Capturing());
    EXPECT_EQ(run.outcome, ProcessOutcome::CouldNotStart) << c.program;
    EXPECT_EQ(run.startError, c.startError) << c.program;
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(run.pid, 0);
  }
}

// The output is far larger than a pipe usually holds. A parent that waited for the exit before
// reading would block forever, with the child stuck on a full pipe.
TEST(ProcessRunner, MuchOutputIsReadToItsEnd) {
  ProcessResult run = RunProcess("/usr/bin/seq", {"1", "200000"}, Capturing());
  EXPECT_TRUE(run.succeeded());
  // 9*2 + 90*3 + 900*4 + 9000*5 + 90000*6 + 100001*7 = 1288895.
  EXPECT_EQ(run.output.size(), 1288895u) << "the lengths of 1..200000, each with its newline";
  EXPECT_EQ(run.output.substr(0, 4), "1\n2\n");
  EXPECT_EQ(run.output.substr(run.output.size() - 7), "200000\n");
}

TEST(ProcessRunner, StandardErrorIsCapturedOnlyWhenAsked) {
  ProcessResult quiet = RunProcess("/bin/ls", {"/nonexistent-folder"}, Capturing());
  EXPECT_EQ(quiet.outcome, ProcessOutcome::Exited);
  EXPECT_NE(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.output, "");
  ProcessOptions both = Capturing();
  both.captureErrors = true;
  ProcessResult loud = RunProcess("/bin/ls", {"/nonexistent-folder"}, both);
  EXPECT_NE(loud.output.find("nonexistent-folder"), std::string::npos) << loud.output;
}

TEST(ProcessRunner, StandardInputIsEmpty) {
  // Without a file name cat copies its input until the end, so it returns at once only if that
  // input is already at its end.
  ProcessResult run = RunProcess("/bin/cat", {}, Capturing());
  EXPECT_TRUE(run.succeeded());
  EXPECT_EQ(run.output, "");
}

TEST(ProcessRunner, TheChildInheritsNoOtherDescriptor) {
  int leaky = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaky, 0);
  // A high number that ls would not pick for its own use. dup2 leaves close-on-exec off, so both
  // copies would reach the child unless the runner sees to it.
  ASSERT_EQ(dup2(leaky, 57), 57);
  ProcessResult run = RunProcess("/bin/ls", {"/proc/self/fd"}, Capturing());
  close(57);
  close(leaky);
  ASSERT_TRUE(run.succeeded());
  std::set<std::string> descriptors;
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) descriptors.insert(line);
  // 0, 1 and 2, and the descriptor ls itself opened to list the folder.
  EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2", "3"})) << run.output;
}

TEST(ProcessRunner, TheProgramStartsInTheGivenFolder) {
  std::string dir = vorbtest::MakeTempDir("cwd");
  ProcessOptions options = Capturing();
  options.workingDirectory = dir;
  ProcessResult run = RunProcess("/bin/pwd", {"-P"}, options);
  char resolved[4096];
  // The temporary folder may be reached through a symbolic link, and pwd -P prints the path with
  // links resolved, so the expected path is resolved as well.
  ASSERT_NE(realpath(dir.c_str(), resolved), nullptr);
  EXPECT_EQ(run.output, std::string(resolved) + "\n");
  options.workingDirectory = dir + "/missing";
  // A folder that cannot be entered counts as a failed start, even though the program exists.
  EXPECT_EQ(RunProcess("/bin/pwd", {}, options).outcome, ProcessOutcome::CouldNotStart);
}

// Each case waits 200 ms for its time limit.
TEST(ProcessRunner, AChildThatOutlivesItsTimeLimitIsKilledWithItsGroup) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"/bin/sleep", {"30"}},
      // A grandchild in the same group keeps the output pipe open.
      {"/usr/bin/perl", {"-e", "fork; sleep 30"}},
  };
  for (const Case& c : cases) {
    ProcessOptions options = Capturing();
    options.timeLimit = std::chrono::milliseconds(200);
    auto start = std::chrono::steady_clock::now();
    ProcessResult run = RunProcess(c.program, c.arguments, options);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.outcome, ProcessOutcome::TimedOut) << c.program;
    // Far below the 30 seconds of sleep. Killing only the direct child would leave the grandchild
    // holding the pipe, and reading to its end would take the full time.
    EXPECT_LT(took, std::chrono::seconds(10)) << c.program;
    // The same number serves as the group id below, as the child leads a process group of its own.
    EXPECT_TRUE(Reaped(run.pid));
    // A killed grandchild is not our child: it dies on its own time.
    EXPECT_TRUE(vorbtest::WaitFor([&] { return LiveMembersOfGroup(run.pid) == 0; }))
        << "the whole group was killed";
  }
}

TEST(ProcessRunner, AChildWithinItsTimeLimitEndsNormally) {
  ProcessOptions options = Capturing();
  options.timeLimit = std::chrono::seconds(30);
  ProcessResult run = RunProcess("/bin/echo", {"in time"}, options);
  EXPECT_TRUE(run.succeeded());
  EXPECT_EQ(run.output, "in time\n");
}

TEST(ProcessRunner, AChildNobodyWaitsForIsReapedInTheBackground) {
  ProcessOptions options;
  options.wait = false;
  ProcessResult run = RunProcess("/bin/true", {}, options);
  ASSERT_EQ(run.outcome, ProcessOutcome::NotWaited);
  ASSERT_GT(run.pid, 0);
  // An ended child stays a zombie until its parent collects it, and the test never does, so this
  // turns true only through the runner.
  EXPECT_TRUE(vorbtest::WaitFor([&] { return Reaped(run.pid); }));
  // Not waiting for the end does not hide a failed start.
  EXPECT_EQ(RunProcess("/nonexistent/app", {}, options).outcome, ProcessOutcome::CouldNotStart);
}

// The override must show in the next call, so the path is looked up each time and not kept from
// the first one.
TEST(ToolPaths, AreSettingsWithThePlatformsPlacesAsDefaults) {
  EXPECT_EQ(platform::HdiutilPath(), "/usr/bin/hdiutil");
  EXPECT_EQ(platform::DittoPath(), "/usr/bin/ditto");
  EXPECT_EQ(platform::GioPath(), "/usr/bin/gio");
  platform::SetSetting(platform::settings::kHdiutilPath, "/opt/tools/hdiutil");
  EXPECT_EQ(platform::HdiutilPath(), "/opt/tools/hdiutil");
  platform::ResetSetting(platform::settings::kHdiutilPath);
}
