/*
 * Starts a program with posix_spawn and turns its end into a ProcessResult. RunProcess sets up the
 * pipe, file actions and attributes, and spawns. It hands an unwaited child to ChildReaper; for a
 * waited one it collects output first, then waits for exit under the same deadline, and Reap fills
 * in the outcome. The child stays unreaped until that last step, so its pid remains valid for the
 * group kill on a time-out.
 */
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

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  ProcessResult result;
  // The outcome starts as CouldNotStart, so the early returns only need to set startError.
  if (program.empty()) {
    result.startError = ENOENT;
    return result;
  }
  bool capture = options.wait && (options.captureOutput || options.captureErrors);
  bool limited = options.wait && options.timeLimit.count() > 0;

  UniqueFd readEnd;
  UniqueFd writeEnd;
  if (capture) {
    int fds[2];
    // O_CLOEXEC keeps a program started meanwhile by another thread from inheriting the write end
    // and holding the pipe open. The dup2 actions give the child copies without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
      result.startError = errno;
      return result;
    }
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
  }

  SpawnActions actions;
  SpawnAttributes attributes;
  if (!actions.ok || !attributes.ok) {
    result.startError = ENOMEM;
    return result;
  }
  posix_spawn_file_actions_t* fa = &actions.actions;
  // File actions run in the child in the order added. The redirections must precede the closing of
  // descriptors from 3 up, which would otherwise close the pipe before it is copied to 1 or 2.
  int rc = posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0)
    rc = options.wait && options.captureOutput
             ? posix_spawn_file_actions_adddup2(fa, writeEnd.get(), 1)
             : posix_spawn_file_actions_addopen(fa, 1, "/dev/null", O_WRONLY, 0);
  if (rc == 0)
    rc = options.wait && options.captureErrors
             ? posix_spawn_file_actions_adddup2(fa, writeEnd.get(), 2)
             : posix_spawn_file_actions_addopen(fa, 2, "/dev/null", O_WRONLY, 0);
  // The folder change happens before the program is executed, so a relative program path is
  // resolved from the new folder.
  if (rc == 0 && !options.workingDirectory.empty())
    rc = posix_spawn_file_actions_addchdir_np(fa, options.workingDirectory.c_str());
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(fa, 3);

  posix_spawnattr_t* attr = &attributes.attributes;
  // The mask, default signals and process group set below take effect only when their flags are
  // set here.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (limited) flags |= POSIX_SPAWN_SETPGROUP;
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(attr, &all);
  // Group 0 means a new group whose id is the child's pid, which is what makes kill(-pid) below
  // reach it.
  if (rc == 0 && limited) rc = posix_spawnattr_setpgroup(attr, 0);
  if (rc == 0) rc = posix_spawnattr_setflags(attr, flags);
  if (rc != 0) {
    result.startError = rc;
    return result;
  }

  // The pointers borrow from program and arguments, which outlive the spawn call. Three arguments
  // make five entries: the program, the three and the closing null.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  rc = posix_spawn(&pid, program.c_str(), fa, attr, argv.data(), environ);
  // The parent's own write end must go before reading starts, or ReadToEnd would never see the end
  // of the output.
  writeEnd.reset();
  if (rc != 0) {
    result.startError = rc;
    return result;
  }
  result.pid = pid;
  if (!options.wait) {
    result.outcome = ProcessOutcome::NotWaited;
    ChildReaper::Instance().Adopt(pid);
    return result;
  }

  // One deadline covers both phases: with a limit of 5000 ms, output that ends after 3000 ms
  // leaves 2000 ms for the exit.
  Clock::time_point deadline = Clock::now() + options.timeLimit;
  const Clock::time_point* until = limited ? &deadline : nullptr;
  bool inTime = true;
  if (capture) inTime = ReadToEnd(readEnd.get(), result.output, until);
  if (inTime && limited) inTime = WaitForExit(pid, deadline);
  if (!inTime) {
    result.outcome = ProcessOutcome::TimedOut;
    kill(-pid, SIGKILL);
    if (capture) {
      // Output already in the pipe is still collected after the kill. The result of this read is
      // ignored, as the outcome is settled.
      Clock::time_point drainUntil = Clock::now() + kDrainAfterKill;
      ReadToEnd(readEnd.get(), result.output, &drainUntil);
    }
  }
  // Reap may block; if reading stopped on an error, closing this end first keeps a child from
  // hanging on a full pipe.
  readEnd.reset();
  Reap(pid, result);
  return result;
}

}  // namespace platform
