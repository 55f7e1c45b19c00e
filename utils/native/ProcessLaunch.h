#pragma once
// Starting programs from the native layer: with or without waiting for the
// exit code, in the foreground, with a callback thread, or as an application.
//
// No shell is involved: the arguments reach the program exactly as given, and
// they are never written into a log line (only their index, with "*****" in
// their place). Every child is reaped, by the waiting call or in the
// background (platform/process/ProcessRunner.h). A foreground start goes
// through the desktop's launcher (platform/desktop/ForegroundLauncher.h);
// when the launcher cannot prepare the launch, the program is started
// directly and the desktop is asked to raise it, looking again every 0.1 s
// for up to 10 s of the run loop's clock (platform/desktop/RunLoop.h), so
// that call may block that long.
//
// Log lines go to the host-style log under "Native-Utils". Any thread.

#include <string>
#include <vector>

// Runs the program at `path` in the folder that holds it (a relative path is
// taken from the caller's working folder first), with standard input, output
// and error on /dev/null. Without `wait`, `status` and `exitCode` become 0
// and the call returns at once. With `wait` it returns when the program has
// ended: `exitCode` is its exit status, or the number of the signal that
// ended it, or -1 (ULONG_MAX, which no program exits with) when the status
// cannot be learnt because the child was reaped elsewhere (the process
// ignores SIGCHLD, or another part of it waited first); `status` is left
// alone. False, with an ERROR line, for an empty path, nothing at `path`, or
// a file that cannot be run.
bool utilCreateProcessWithReturnCode(const std::string& path, const std::vector<std::string>& args,
                                     unsigned long& status, bool wait, unsigned long& exitCode,
                                     bool unused = false);

// Starts the program at `path` without waiting for it. In the foreground the
// launcher's answer is the result; only when it could not prepare the launch
// is the program started directly and then raised. Otherwise, when the
// program started and `callback` is given, a detached thread runs
// callback(pid) with the process ID as a pointer-sized integer. False, with
// no line, for an empty path or nothing at `path`; false when the program
// could not be started.
bool utilCreateProcess(const std::string& path, const std::vector<std::string>& args,
                       bool foreground, void* (*callback)(void*));

// Starts the executable at `path` with no arguments through the desktop's
// launcher. False when nothing exists at `path` or the start failed.
bool utilLaunchApplication(const std::string& path);

// The starter under utilCreateProcess, shared with callers that write no log
// line (`quiet`): `newInstance` is handed to the launcher for a foreground
// start.
bool utilStartProcess(const std::string& path, const std::vector<std::string>& args,
                      bool foreground, bool newInstance, void* (*callback)(void*), bool quiet);
