/*
 * Starts a program with fork and execve, exchanges text lines with it over two pipes, and makes
 * sure it is reaped. The constructor does all the setup and fills in the members only once exec
 * has succeeded, so after a failed start the other methods see -1 and return at once. Output is
 * gathered in a buffer that outlives single reads, and a flag records that the process ID has been
 * waited for, after which it is not signalled again. Gate is a separate pipe whose closing wakes
 * waiting children together.
 */
#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace vorbtest {
namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

Subprocess::Subprocess(const std::vector<std::string>& argv, const Options& options) {
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Everything the child needs is prepared here: between fork and exec it makes
  // system calls only. A failed exec reports its errno through this pipe.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    return;
  }
  // Taken before the fork so the child can compare it with getppid(): a parent that died before
  // prctl took effect would trigger no death signal.
  const pid_t parent = getpid();
  const char* stdoutPath = options.stdoutPath.empty() ? nullptr : options.stdoutPath.c_str();
  const char* stderrPath = options.stderrPath.empty() ? nullptr : options.stderrPath.c_str();
  pid_t child = fork();
  if (child == 0) {
    // A peer never outlives the test that started it, even when the test is
    // killed or aborts before its destructors run.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // The pipe ends are close-on-exec, but dup2 clears that flag on the new number, so only the
    // copies on 0 to 3 pass through exec.
    bool ok = dup2(toChild[0], 0) == 0;
    if (stdoutPath == nullptr) {
      ok = ok && dup2(fromChild[1], 1) == 1;
    } else {
      // With a file here the child keeps no write end of the output pipe after exec, so ReadLine
      // finds the output ended.
      int fd = open(stdoutPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      ok = ok && fd >= 0 && dup2(fd, 1) == 1;
    }
    if (options.gateReadFd >= 0) ok = ok && dup2(options.gateReadFd, 3) == 3;
    if (stderrPath != nullptr) {
      int fd = open(stderrPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      ok = ok && fd >= 0 && dup2(fd, 2) == 2;
    }
    if (ok) execve(args[0], args.data(), environ);
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  // The parent must drop its own write ends first: while one stays open, the read below and later
  // ReadLine would never see end of file.
  close(report[1]);
  close(toChild[0]);
  close(fromChild[1]);
  int error = 0;
  bool execFailed = false;
  if (child > 0) {
    ssize_t n;
    do {
      // Blocks until the child has either run exec, which closes the pipe and gives 0 bytes, or
      // written its errno.
      n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    execFailed = n > 0;
    if (execFailed) {
      // A child that failed to exec is reaped here, because pid_ stays -1 and the destructor will
      // not do it.
      int status;
      waitpid(child, &status, 0);
    }
  }
  close(report[0]);
  if (child < 0 || execFailed) {
    close(toChild[1]);
    close(fromChild[0]);
    return;
  }
  pid_ = child;
  in_ = toChild[1];
  out_ = fromChild[0];
}

Subprocess::~Subprocess() {
  CloseFd(in_);
  CloseFd(out_);
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
}

bool Subprocess::Send(const std::string& line) {
  if (in_ < 0) return false;
  std::string data = line + "\n";
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(in_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A pipe may take only part of the data, so the rest goes in the next round.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::string> Subprocess::ReadLine(std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // The buffer is searched before any reading: one read giving "a\nb\n" answers two calls, the
    // second without touching the pipe.
    size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    struct pollfd pfd = {out_, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // At the end of output the loop runs once more and returns nothing; an unfinished last line
      // stays in the buffer.
      CloseFd(out_);
      continue;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<std::string> Subprocess::Ask(const std::string& line,
                                           std::chrono::milliseconds deadline) {
  if (!Send(line)) return std::nullopt;
  return ReadLine(deadline);
}

void Subprocess::CloseInput() { CloseFd(in_); }

void Subprocess::Kill(int signal) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

int Subprocess::Wait(std::chrono::milliseconds deadline) {
  if (pid_ <= 0) return -1;
  if (reaped_) return status_;
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      // A child ended by SIGTERM (15) gives 143.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      reaped_ = true;
      // Remembered, so later calls also return -1.
      status_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

Gate::Gate() {
  int raw[2];
  if (pipe2(raw, O_CLOEXEC) != 0) return;
  // Keep the ends away from descriptor 3, which the children receive it as
  // (a dup2 onto itself would leave close-on-exec set).
  for (int i = 0; i < 2; ++i) {
    fds_[i] = fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
    close(raw[i]);
  }
}

Gate::~Gate() {
  CloseFd(fds_[0]);
  CloseFd(fds_[1]);
}

void Gate::Release() { CloseFd(fds_[1]); }

}  // namespace vorbtest
