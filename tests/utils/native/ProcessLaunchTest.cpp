/*
 * Checks starting programs by launching a copy of a recorder, which is steered by environment
 * variables and writes its arguments, working folder and process ID to files. The tests read those
 * files, the log and the return values to learn what the launch did. Waiting and background starts
 * use real child processes, while most foreground starts go through fake launchers, raisers and
 * run loops, so the waits there cost no real time. Each test has its own folder, but the
 * environment variables belong to the whole process, so they have to be cleared again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/DesktopFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/ProcessLaunch.h"

namespace {

using Answer = platform::ForegroundLauncher::Answer;

// A copy of the args recorder in a folder of its own, and the files it is
// told to write.
class Recorder : public ::testing::Test {
 protected:
  // The started program inherits this environment, which is how it learns where to write. The
  // variables that change its behaviour are cleared first, so that a value left over from
  // elsewhere cannot make it hang or fail.
  void SetUp() override {
    dir_ = vorbtest::MakeTempDir("launch");
    bin_ = dir_ + "/bin";
    nativetest::MakeFolder(bin_);
    program_ = bin_ + "/recorder";
    CopyRecorderTo(program_);
    setenv("ARGS_RECORDER_FILE", (dir_ + "/arguments").c_str(), 1);
    setenv("ARGS_RECORDER_FOLDER", (dir_ + "/folder").c_str(), 1);
    setenv("ARGS_RECORDER_PID", (dir_ + "/pid").c_str(), 1);
    for (const char* name : {"ARGS_RECORDER_STATUS", "ARGS_RECORDER_SIGNAL", "ARGS_RECORDER_HANG",
                             "ARGS_RECORDER_OUTPUT", "ARGS_RECORDER_ERRORS"})
      unsetenv(name);
  }
  void TearDown() override {
    for (const char* name : {"ARGS_RECORDER_FILE", "ARGS_RECORDER_FOLDER", "ARGS_RECORDER_PID"})
      unsetenv(name);
  }

  static void CopyRecorderTo(const std::string& path) {
    vorbtest::WriteFile(path, vorbtest::ReadFile(ARGS_RECORDER_PATH));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  // The process ID file doubles as the sign that the program ran. A test that starts it more than
  // once has to remove the file in between, or an old run would count as the new one.
  bool Ran() const { return access((dir_ + "/pid").c_str(), F_OK) == 0; }
  // Waits for the started program to have written its process ID.
  pid_t StartedPid() const {
    EXPECT_TRUE(vorbtest::WaitFor([this] { return Ran(); })) << "the program never ran";
    return Ran() ? static_cast<pid_t>(std::atol(vorbtest::ReadFile(dir_ + "/pid").c_str())) : 0;
  }
  std::string Recorded() const { return vorbtest::ReadFile(dir_ + "/arguments"); }

  std::string dir_;
  std::string bin_;
  std::string program_;
};

// No child of this process with this id is left, not even a zombie.
bool Reaped(pid_t pid) {
  siginfo_t info;
  // WNOHANG keeps the probe from blocking on a running child, and WNOWAIT leaves a finished one in
  // place, so the probe never does the reaping it checks for. A running child or a zombie makes
  // waitid succeed; ECHILD means that the child is gone.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 &&
         errno == ECHILD;
}

// Runs `body` in a working folder of the test's choosing.
template <typename Body>
void InFolder(const std::string& folder, Body body) {
  // The working folder belongs to the whole process, so it is put back after the body for the
  // tests that follow.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  body();
  ASSERT_EQ(chdir(previous), 0);
}

// A signal is reported as its bare number: ending by signal 15 gives 15, not the 143 a shell would
// show. An exit status of 15 would therefore look the same to the caller.
TEST_F(Recorder, WaitingGivesTheExitStatusOrTheSignalNumberAndLeavesStatusAlone) {
  struct Case {
    const char* variable;
    const char* value;
    unsigned long exitCode;
  };
  const Case cases[] = {{"ARGS_RECORDER_STATUS", "3", 3},
                        {"ARGS_RECORDER_STATUS", "0", 0},
                        {"ARGS_RECORDER_SIGNAL", "15", 15},
                        {"ARGS_RECORDER_SIGNAL", "9", 9}};
  for (const Case& c : cases) {
    setenv(c.variable, c.value, 1);
    // The start values differ from every expected result, so an exit code that was not written
    // shows up, and so does a status that was.
    unsigned long status = 77;
    unsigned long exitCode = 12345;
    EXPECT_TRUE(utilCreateProcessWithReturnCode(program_, {}, status, true, exitCode)) << c.value;
    EXPECT_EQ(exitCode, c.exitCode) << c.variable << "=" << c.value;
    EXPECT_EQ(status, 77u) << "status is untouched by a waiting call";
    unsetenv(c.variable);
  }
}

// A process that ignores SIGCHLD has its children reaped by the kernel, so no
// exit status can be learnt: the answer says so instead of leaving the value
// the caller had. Run in a child process, so no other test sees the changed
// signal disposition.
TEST_F(Recorder, AnExitStatusThatCannotBeLearntIsMinusOneNeverTheOldValue) {
  const std::string answer = dir_ + "/answer";
  setenv("ARGS_RECORDER_STATUS", "3", 1);
  const int child = vorbtest::RunInChild([&] {
    // A separate status for the failed setup keeps it apart from a wrong answer, which is read
    // from the file afterwards.
    if (signal(SIGCHLD, SIG_IGN) == SIG_ERR) return 2;
    unsigned long status = 77;
    unsigned long exitCode = 888;
    const bool ok = utilCreateProcessWithReturnCode(program_, {}, status, true, exitCode);
    vorbtest::WriteFile(
        answer, std::to_string(ok) + " " + std::to_string(exitCode) + " " + std::to_string(status));
    return 0;
  });
  unsetenv("ARGS_RECORDER_STATUS");
  ASSERT_EQ(child, 0);
  EXPECT_TRUE(Ran());
  // The launch itself counts as a success, hence the leading 1. The exit code is -1 stored in an
  // unsigned long, the largest value of that type, and the status keeps its 77.
  EXPECT_EQ(vorbtest::ReadFile(answer),
            "1 " + std::to_string(static_cast<unsigned long>(-1)) + " 77");
}

TEST_F(Recorder, TheProgramRunsInItsOwnFolderAndNothingReachesTheCallersOutputs) {
  vorbtest::WriteFile(dir_ + "/noise", "noise from the child\n");
  setenv("ARGS_RECORDER_OUTPUT", (dir_ + "/noise").c_str(), 1);
  setenv("ARGS_RECORDER_ERRORS", (dir_ + "/noise").c_str(), 1);
  std::string elsewhere = vorbtest::MakeTempDir("caller");
  std::string caught = dir_ + "/caught";
  int capture = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  // Text still waiting in the stdio buffers would otherwise be flushed into the capture file and
  // be taken for output of the child.
  fflush(stdout);
  fflush(stderr);
  int savedOut = dup(1);
  int savedErr = dup(2);
  dup2(capture, 1);
  dup2(capture, 2);
  unsigned long status = 0;
  unsigned long exitCode = 1;
  bool ok = false;
  // The caller stands in an unrelated folder, so a recorded folder equal to the program's own
  // cannot have been inherited.
  InFolder(elsewhere,
           [&] { ok = utilCreateProcessWithReturnCode(program_, {"x"}, status, true, exitCode); });
  // The descriptors are restored before the first expectation, so that failure messages reach the
  // real output and not the capture file.
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  close(capture);
  EXPECT_TRUE(ok);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(vorbtest::ReadFile(dir_ + "/folder"), bin_);
  EXPECT_EQ(vorbtest::ReadFile(caught), "")
      << "standard output and error of the child go to /dev/null";
}

// The recorder is told to hang, so the call could not come back if it waited. Here both output
// values are set to 0, whereas a waiting call leaves the status alone.
TEST_F(Recorder, WithoutWaitingTheCallReturnsAtOnceAndTheChildIsReaped) {
  setenv("ARGS_RECORDER_HANG", "1", 1);
  unsigned long status = 5;
  unsigned long exitCode = 5;
  EXPECT_TRUE(utilCreateProcessWithReturnCode(program_, {}, status, false, exitCode))
      << "returns while the program still runs";
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(exitCode, 0u);
  pid_t pid = StartedPid();
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(Reaped(pid)) << "still running";
  // The test never waits for the child itself, so its disappearance after the kill shows that the
  // launching side collects it.
  kill(pid, SIGKILL);
  EXPECT_TRUE(vorbtest::WaitFor([pid] { return Reaped(pid); })) << "no zombie is left";
}

TEST_F(Recorder, FailuresAnswerFalseWithTheirLine) {
  std::string plain = dir_ + "/not-executable";
  vorbtest::WriteFile(plain, "#!/bin/sh\nexit 0\n");
  chmod(plain.c_str(), 0644);
  struct Case {
    std::string path;
    std::vector<std::string> lines;
  };
  // The empty and the missing path are turned down before any launch line is written. A file
  // without the execute bit and a folder both exist, so they pass that check and fail at the start
  // itself, which adds the error line.
  const std::vector<Case> cases = {
      {"", {"ERROR CreateProcess failed. PathToProcess does not exist."}},
      {"/no/such", {"ERROR File doesnot exists at: '/no/such'"}},
      {plain,
       {"DEBUG Launch Process at path " + plain, "INFO Launch Process With Task ",
        "ERROR Launch Process With Task "}},
      {bin_,
       {"DEBUG Launch Process at path " + bin_, "INFO Launch Process With Task ",
        "ERROR Launch Process With Task "}},
  };
  for (const Case& c : cases) {
    nativetest::LogCapture log;
    unsigned long status = 9;
    unsigned long exitCode = 9;
    EXPECT_FALSE(utilCreateProcessWithReturnCode(c.path, {}, status, true, exitCode)) << c.path;
    EXPECT_EQ(log.NativeLines(), c.lines) << c.path;
    EXPECT_EQ(exitCode, 9u);
    // The log was compared above, so the lines of this second call do not count in the comparison.
    EXPECT_FALSE(utilCreateProcess(c.path, {}, false, nullptr)) << c.path;
  }
  EXPECT_FALSE(Ran());
}

TEST_F(Recorder, ArgumentsArriveExactlyWithoutAShell) {
  vorbtest::WriteFile(bin_ + "/y", "keep");
  // Each entry would be changed, split or run by a shell: y exists so that the rm would have
  // something to delete, and the touch commands would leave new files in the program's folder. The
  // empty string and the embedded newline check that no argument is dropped or cut.
  const std::vector<std::string> arguments = {"a b", "$(touch x)", "; rm y", "*",
                                              "",    "-n",         "a\nb",   "`touch z`"};
  std::string expected;
  for (const std::string& argument : arguments) expected += argument + "\n";
  unsigned long status = 0;
  unsigned long exitCode = 1;
  ASSERT_TRUE(utilCreateProcessWithReturnCode(program_, arguments, status, true, exitCode));
  EXPECT_EQ(Recorded(), expected);
  EXPECT_EQ(nativetest::EntriesOf(bin_), (std::vector<std::string>{"recorder", "y"}))
      << "nothing made or removed";

  // Without this, StartedPid would find the file of the first run and return before the background
  // start had done anything.
  std::remove((dir_ + "/pid").c_str());
  ASSERT_TRUE(utilCreateProcess(program_, arguments, false, nullptr));
  StartedPid();
  EXPECT_EQ(Recorded(), expected);
}

// The program runs in its own folder, so a relative path has to be resolved before the change of
// folder: sub/prog looked up from inside sub would not be found. The name -prog shows that a
// leading dash is not taken for an option.
TEST_F(Recorder, RelativePathsAreTakenFromTheCallersFolder) {
  CopyRecorderTo(dir_ + "/-prog");
  nativetest::MakeFolder(dir_ + "/sub");
  CopyRecorderTo(dir_ + "/sub/prog");
  struct Case {
    const char* path;
    std::string folder;
  };
  for (const Case& c :
       {Case{"-prog", dir_}, Case{"sub/prog", dir_ + "/sub"}, Case{"./sub/prog", dir_ + "/sub"}}) {
    // The recorded folder of the previous case must not pass for this one; the last two cases even
    // expect the same value.
    std::remove((dir_ + "/folder").c_str());
    unsigned long status = 0;
    unsigned long exitCode = 1;
    bool ok = false;
    InFolder(dir_,
             [&] { ok = utilCreateProcessWithReturnCode(c.path, {"-x"}, status, true, exitCode); });
    EXPECT_TRUE(ok) << c.path;
    EXPECT_EQ(exitCode, 0u) << c.path;
    EXPECT_EQ(vorbtest::ReadFile(dir_ + "/folder"), c.folder) << c.path;
    EXPECT_EQ(Recorded(), "-x\n") << c.path;
  }
}

TEST_F(Recorder, NoArgumentReachesTheLogWithEveryGateOpen) {
  nativetest::LogCapture log;
  unsigned long status = 0;
  unsigned long exitCode = 1;
  ASSERT_TRUE(utilCreateProcessWithReturnCode(program_, {"user", "s3cr3t-password"}, status, true,
                                              exitCode));
  // Each argument leaves a line with its index and a fixed mask, so even its length stays hidden.
  EXPECT_EQ(log.NativeLines(), (std::vector<std::string>{"DEBUG Launch Process at path " + program_,
                                                         "DEBUG Launch Process With Arg 0 : *****",
                                                         "DEBUG Launch Process With Arg 1 : *****",
                                                         "INFO Launch Process With Task "}));
  // The whole file is searched as well, because the parsed lines above cover just one component.
  std::string file = vorbtest::TestHome() + "/Library/Logs/Skyloft/SLF/Mivra.log";
  EXPECT_EQ(vorbtest::ReadFile(file).find("s3cr3t"), std::string::npos);
  EXPECT_EQ(vorbtest::ReadFile(file).find("user\n"), std::string::npos);
}

// Started and Failed are both final: the call returns that answer, and even after Failed it does
// not fall back to running the program itself.
TEST_F(Recorder, AForegroundStartEndsWithTheLaunchersAnswer) {
  for (Answer answer : {Answer::Started, Answer::Failed}) {
    vorbtest::FakeForegroundLauncher launcher;
    launcher.answer = answer;
    nativetest::LogCapture log;
    EXPECT_EQ(utilCreateProcess(program_, {"a", "b"}, true, nullptr), answer == Answer::Started);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, program_);
    EXPECT_EQ(launcher.calls[0].arguments, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(launcher.calls[0].newInstance);
    EXPECT_EQ(log.NativeLines(),
              (std::vector<std::string>{"DEBUG Launch Process at path " + program_,
                                        "DEBUG Launch Process With Arg 0 : *****",
                                        "DEBUG Launch Process With Arg 1 : *****"}));
  }
  EXPECT_FALSE(Ran()) << "the program is not started a second way";
}

// NotPrepared makes the call start the program itself and then ask for it to be raised until that
// works. Success on the first request costs no wait, and success on the sixth comes after five
// waits of 100 ms, 500 ms in all. After 10 seconds it gives up with a warning, but still answers
// true because the program is running.
TEST_F(Recorder, AnUnpreparedForegroundStartRunsTheProgramAndWaitsForItToBeRaised) {
  struct Case {
    size_t raiseOnCall;  // 0: never
    std::chrono::milliseconds waited;
    bool raised;
  };
  const Case cases[] = {{1, std::chrono::milliseconds(0), true},
                        {6, std::chrono::milliseconds(500), true},
                        {0, std::chrono::seconds(10), false}};
  for (const Case& c : cases) {
    std::remove((dir_ + "/pid").c_str());
    vorbtest::FakeForegroundLauncher launcher;
    launcher.answer = Answer::NotPrepared;
    vorbtest::FakeProcessRaiser raiser;
    raiser.raiseOnCall = c.raiseOnCall;
    // The waits pass on this fake loop, so the ten-second case does not take ten seconds.
    vorbtest::FakeRunLoop loop;
    nativetest::LogCapture log;
    EXPECT_TRUE(utilCreateProcess(program_, {"a"}, true, nullptr));
    pid_t pid = StartedPid();
    ASSERT_FALSE(raiser.asked.empty());
    EXPECT_EQ(raiser.asked[0], pid) << "the started program is the one looked for";
    EXPECT_EQ(loop.Elapsed(), c.waited) << c.raiseOnCall;
    std::vector<std::string> lines = {
        "DEBUG Launch Process at path " + program_, "DEBUG Launch Process With Arg 0 : *****",
        "INFO Launch Process With Task ", "INFO Launching process .... " + std::to_string(pid)};
    lines.push_back(c.raised ? "INFO Bring to front process .... " + std::to_string(pid)
                             : "WARN Failed bring front... took much time to Launch Process " +
                                   program_);
    EXPECT_EQ(log.NativeLines(), lines);
    // The child of each case is gone before the next one starts.
    EXPECT_TRUE(vorbtest::WaitFor([pid] { return Reaped(pid); }));
  }
}

// Written by the callback thread while the test polls it, hence atomic. Zero means not called yet,
// which no child's process ID can be.
std::atomic<intptr_t> calledWith{0};

void* RememberArgument(void* argument) {
  // The pointer is not an address here; it carries the process ID as a number.
  calledWith = reinterpret_cast<intptr_t>(argument);
  return nullptr;
}

TEST_F(Recorder, TheCallbackThreadGetsTheChildsProcessId) {
  vorbtest::FakeForegroundLauncher launcher;
  EXPECT_TRUE(utilCreateProcess(program_, {}, false, &RememberArgument));
  pid_t pid = StartedPid();
  EXPECT_TRUE(vorbtest::WaitFor([] { return calledWith.load() != 0; }));
  EXPECT_EQ(calledWith.load(), static_cast<intptr_t>(pid));
  EXPECT_TRUE(launcher.calls.empty()) << "a start in the background needs no launcher";
}

TEST_F(Recorder, LaunchingAnApplicationGoesThroughTheLauncherWithNoArguments) {
  EXPECT_FALSE(utilLaunchApplication(dir_ + "/missing"));
  {
    // The fake stands in for the real launcher until the end of this block, so neither call inside
    // it starts a program. The last launch below comes after it and does run the recorder.
    vorbtest::FakeForegroundLauncher launcher;
    EXPECT_TRUE(utilLaunchApplication(program_));
    launcher.answer = Answer::Failed;
    EXPECT_FALSE(utilLaunchApplication(program_));
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_TRUE(launcher.calls[0].arguments.empty());
    // An application launch does not ask for a new instance, while a foreground start with
    // utilCreateProcess does.
    EXPECT_FALSE(launcher.calls[0].newInstance);
  }
  EXPECT_FALSE(Ran());
  EXPECT_TRUE(utilLaunchApplication(program_)) << "the Linux launcher starts the program";
  pid_t pid = StartedPid();
  // The recorder writes one line for each argument, so an empty record means that none was passed.
  EXPECT_EQ(Recorded(), "");
  EXPECT_TRUE(vorbtest::WaitFor([pid] { return Reaped(pid); }));
}

}  // namespace
