#pragma once
// A child program started with an argument vector (no shell), with its
// standard input and output as pipes, for tests that need real processes.
//
// The destructor kills the child (SIGKILL) when it still runs and reaps it.
// The child is also killed when the thread that started it ends (the kernel's
// parent-death signal), so a test that aborts leaves no peer behind: start
// peers from a thread that lives as long as they are needed.
// One object is used by one thread.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorbtest {

class Subprocess {
 public:
  struct Options {
    // When set, the child gets the read end of a pipe as descriptor 3; the
    // test closes the write end with ReleaseGate() to wake every child that
    // waits on it at the same moment.
    int gateReadFd = -1;
    // Standard error of the child goes to this file when set ("" = inherit).
    std::string stderrPath;
    // Standard output goes to this file when set, instead of the pipe that
    // ReadLine reads (for servers that write much and are never read).
    std::string stdoutPath;
  };

  Subprocess(const std::vector<std::string>& argv, const Options& options);
  explicit Subprocess(const std::vector<std::string>& argv) : Subprocess(argv, Options()) {}
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Writes one line (a "\n" is added) to the child's standard input.
  bool Send(const std::string& line);
  // The next line of the child's standard output without its "\n"; nothing
  // when the deadline passes or the output ends first.
  std::optional<std::string> ReadLine(
      std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // Send, then ReadLine.
  std::optional<std::string> Ask(const std::string& line,
                                 std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // Closes the child's standard input.
  void CloseInput();
  void Kill(int signal);
  // The exit status (0..255), 128 + signal for a child killed by a signal, or
  // -1 when it outlives the deadline (it is then killed).
  int Wait(std::chrono::milliseconds deadline = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
  bool reaped_ = false;
  int status_ = -1;
};

// A pipe whose write end the test closes to start several children at once.
class Gate {
 public:
  Gate();
  ~Gate();
  int readFd() const { return fds_[0]; }
  void Release();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace vorbtest
