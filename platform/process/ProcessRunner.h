#pragma once
// Starting programs: the one way this library runs another program.
//
// A program is started with posix_spawn and an argument vector, never through
// a shell, so no argument is ever interpreted. The child gets /dev/null as
// standard input, its standard output and error go to a pipe the runner reads
// or to /dev/null, it inherits no other descriptor (everything from 3 up is
// closed in the child), and it starts with the default signal dispositions and
// an empty signal mask. When the caller waits, the output is read to its end
// before the child is reaped; a child that nobody waits for is reaped in the
// background (ChildReaper.h). No child is left a zombie.
//
// The runner writes no log line. Callers that log a run may log the program's
// path and the number of its arguments, never the arguments themselves (they
// may hold passwords).
//
// Thread-safe; each call waits on the calling thread.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform {

enum class ProcessOutcome {
  Exited,         // ended by itself; exitStatus holds its status
  Signalled,      // ended by a signal; signal holds its number
  TimedOut,       // outlived the time limit; it and its process group were killed
  CouldNotStart,  // not started at all; startError holds the errno value
  NotWaited,      // started and left to run (wait false)
  StatusUnknown,  // ended, but someone else reaped it (SIGCHLD ignored, say)
};

struct ProcessOptions {
  // Folder the program starts in; "" keeps the caller's.
  std::string workingDirectory;
  // Standard output, and standard error, into ProcessResult::output (both
  // into the same pipe when both are set); else to /dev/null.
  bool captureOutput = false;
  bool captureErrors = false;
  // False: start the program and return at once (output is not captured).
  bool wait = true;
  // When above zero and waiting: the child runs in a process group of its own,
  // which is killed (SIGKILL) once the limit has passed.
  std::chrono::milliseconds timeLimit{0};
};

struct ProcessResult {
  ProcessOutcome outcome = ProcessOutcome::CouldNotStart;
  int exitStatus = -1;
  int signal = 0;
  int startError = 0;
  pid_t pid = 0;
  std::string output;

  // Ended by itself with status 0.
  bool succeeded() const { return outcome == ProcessOutcome::Exited && exitStatus == 0; }
};

// Runs `program` (a path; PATH is not searched) with argv[0] = program and
// then `arguments`. The environment is the caller's. Without a time limit a
// waiting call returns once the output has ended and the child has exited,
// so a grandchild that keeps the output open keeps the call waiting.
[[nodiscard]] ProcessResult RunProcess(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const ProcessOptions& options = ProcessOptions());

}  // namespace platform
