#include "platform/process/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/posix/UniqueFd.h"
#include "platform/process/ChildReaper.h"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// After a time-out kill, how long the output of processes that left the
// child's process group may still hold the pipe open.
constexpr std::chrono::milliseconds kDrainAfterKill{2000};

// Owners of the spawn attribute objects.
struct SpawnActions {
  SpawnActions() { ok = posix_spawn_file_actions_init(&actions) == 0; }
  ~SpawnActions() {
    // Destroying an object whose init failed is undefined, so ok guards the destructor too.
    if (ok) posix_spawn_file_actions_destroy(&actions);
  }
  posix_spawn_file_actions_t actions;
  bool ok = false;
};

struct SpawnAttributes {
  SpawnAttributes() { ok = posix_spawnattr_init(&attributes) == 0; }
  ~SpawnAttributes() {
    if (ok) posix_spawnattr_destroy(&attributes);
  }
  posix_spawnattr_t attributes;
  bool ok = false;
};

// Milliseconds left until `deadline` for poll: -1 without a deadline, else at
// least 0.
int MillisecondsLeft(const Clock::time_point* deadline) {
  if (deadline == nullptr) return -1;
  // The cast rounds towards zero: with 0.9 ms left the result is 0, which callers count as time
  // over.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads the pipe to its end, or until the deadline passes; false on the latter.
bool ReadToEnd(int fd, std::string& output, const Clock::time_point* deadline) {
  char buffer[16384];
  for (;;) {
    struct pollfd ready = {fd, POLLIN, 0};
    int waited = poll(&ready, 1, MillisecondsLeft(deadline));
    if (waited < 0) {
      if (errno == EINTR) continue;
      // A failing poll counts as the end of the output, not as a time-out, so the child is not
      // killed for it.
      return true;
    }
    // Without a deadline poll gets -1 and blocks, so 0 can only mean that the deadline passed.
    if (waited == 0) return false;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return true;
    }
    // End of file comes only when the last copy of the write end is closed, including copies held
    // by the child's own children.
    if (n == 0) return true;
    output.append(buffer, static_cast<size_t>(n));
  }
}

// Waits until the child has ended (without reaping it) or the deadline passes;
// false on the latter.
bool WaitForExit(pid_t pid, const Clock::time_point& deadline) {
  // The pidfd lets poll wake as soon as the child ends; without one the loop sleeps at most 10 ms
  // between checks.
  UniqueFd pidfd(pidfd_open(pid, 0));
  for (;;) {
    siginfo_t info;
    // With WNOHANG, waitid also returns 0 when the child is still running; a zeroed si_pid tells
    // the two cases apart.
    info.si_pid = 0;
    // WNOWAIT leaves the ended child in place, so Reap can still fetch its status.
    int rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0 && info.si_pid == pid) return true;
    if (rc < 0 && errno != EINTR) return true;  // nothing to wait for: waitpid tells
    int left = MillisecondsLeft(&deadline);
    if (left == 0) return false;
    if (pidfd.valid()) {
      struct pollfd ready = {pidfd.get(), POLLIN, 0};
      poll(&ready, 1, left);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10)));
    }
  }
}

void Reap(pid_t pid, ProcessResult& result) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done != pid) {
    // A time-out that was already recorded outranks whatever waitpid reports, here and below.
    if (result.outcome != ProcessOutcome::TimedOut) result.outcome = ProcessOutcome::StatusUnknown;
    return;
  }
  if (result.outcome == ProcessOutcome::TimedOut) return;
  if (WIFEXITED(status)) {
    result.outcome = ProcessOutcome::Exited;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.outcome = ProcessOutcome::Signalled;
    result.signal = WTERMSIG(status);
  } else {
    result.outcome = ProcessOutcome::StatusUnknown;
  }
}

// The pipe that carries the child's captured output; both ends close on
// exec. 0, or the errno value of the failure.
int OpenOutputPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return 0;
}

// Descriptor `fd` of the child: the pipe's write end when captured, else
// /dev/null.
int AddOutput(posix_spawn_file_actions_t* fa, int fd, bool captured, int writeEnd) {
  return captured ? posix_spawn_file_actions_adddup2(fa, writeEnd, fd)
                  : posix_spawn_file_actions_addopen(fa, fd, "/dev/null", O_WRONLY, 0);
}

// The child's descriptors and folder: /dev/null as standard input, standard
// output and error as captured, the working folder, nothing from 3 up.
int AddFileActions(posix_spawn_file_actions_t* fa, const ProcessOptions& options, int writeEnd) {
  int rc = posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = AddOutput(fa, 1, options.wait && options.captureOutput, writeEnd);
  if (rc == 0) rc = AddOutput(fa, 2, options.wait && options.captureErrors, writeEnd);
  if (rc == 0 && !options.workingDirectory.empty())
    rc = posix_spawn_file_actions_addchdir_np(fa, options.workingDirectory.c_str());
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(fa, 3);
  return rc;
}

// Every signal at its default disposition and none blocked; a process group
// of its own when `ownGroup`.
int SetAttributes(posix_spawnattr_t* attr, bool ownGroup) {
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownGroup) flags |= POSIX_SPAWN_SETPGROUP;
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  int rc = posix_spawnattr_setsigmask(attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(attr, &all);
  if (rc == 0 && ownGroup) rc = posix_spawnattr_setpgroup(attr, 0);
  if (rc == 0) rc = posix_spawnattr_setflags(attr, flags);
  return rc;
}

// Starts the child with argv[0] = program, then `arguments`, in the caller's
// environment. 0 with `pid` set, or the error number of the failing step.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const ProcessOptions& options, bool ownGroup, int writeEnd, pid_t& pid) {
  SpawnActions actions;
  SpawnAttributes attributes;
  if (!actions.ok || !attributes.ok) return ENOMEM;
  int rc = AddFileActions(&actions.actions, options, writeEnd);
  if (rc == 0) rc = SetAttributes(&attributes.attributes, ownGroup);
  if (rc != 0) return rc;

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return posix_spawn(&pid, program.c_str(), &actions.actions, &attributes.attributes, argv.data(),
                     environ);
}

// Reads the captured output (`readFd`, -1 for none) to its end, then, under a
// time limit, waits for the child to end. When the limit passes first, the
// outcome is TimedOut: the child's process group is killed and what output
// is left is drained for a short while. The child is not reaped.
void AwaitChild(pid_t pid, int readFd, const ProcessOptions& options, bool limited,
                ProcessResult& result) {
  Clock::time_point deadline = Clock::now() + options.timeLimit;
  const Clock::time_point* until = limited ? &deadline : nullptr;
  bool inTime = true;
  if (readFd >= 0) inTime = ReadToEnd(readFd, result.output, until);
  if (inTime && limited) inTime = WaitForExit(pid, deadline);
  if (inTime) return;
  result.outcome = ProcessOutcome::TimedOut;
  kill(-pid, SIGKILL);
  if (readFd >= 0) {
    Clock::time_point drainUntil = Clock::now() + kDrainAfterKill;
    ReadToEnd(readFd, result.output, &drainUntil);
  }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  ProcessResult result;
  if (program.empty()) {
    result.startError = ENOENT;
    return result;
  }
  const bool capture = options.wait && (options.captureOutput || options.captureErrors);
  const bool limited = options.wait && options.timeLimit.count() > 0;

  UniqueFd readEnd;
  UniqueFd writeEnd;
  if (capture) {
    result.startError = OpenOutputPipe(readEnd, writeEnd);
    if (result.startError != 0) return result;
  }
  pid_t pid = 0;
  result.startError = Spawn(program, arguments, options, limited, writeEnd.get(), pid);
  writeEnd.reset();
  if (result.startError != 0) return result;
  result.pid = pid;
  if (!options.wait) {
    result.outcome = ProcessOutcome::NotWaited;
    ChildReaper::Instance().Adopt(pid);
    return result;
  }

  AwaitChild(pid, readEnd.get(), options, limited, result);
  readEnd.reset();
  Reap(pid, result);
  return result;
}

}  // namespace platform
