#include "utils/native/ProcessLaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <thread>

#include "platform/desktop/ForegroundLauncher.h"
#include "platform/desktop/ProcessRaiser.h"
#include "platform/desktop/RunLoop.h"
#include "platform/files/FileEntries.h"
#include "platform/paths/PathRules.h"
#include "platform/process/ProcessRunner.h"
#include "utils/native/NativeLog.h"

namespace {

constexpr std::chrono::seconds kRaiseWait{10};
constexpr std::chrono::milliseconds kRaiseInterval{100};
// The exit code of a waited-for program whose status nobody could learn.
constexpr unsigned long kExitCodeUnknown = static_cast<unsigned long>(-1);

// Tests existence only, links followed; whether the object can be run shows when it is started.
bool SomethingAt(const std::string& path) { return platform::TargetStatus(path).has_value(); }

// The path as the program's own folder will not change it: relative paths
// are joined to the caller's working folder before the child changes folder.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buffer[4096];
  // getcwd fails when the working folder is gone or its path does not fit the buffer; the relative
  // path is then used as it is.
  if (getcwd(buffer, sizeof buffer) == nullptr) return path;
  return platform::AppendingPathComponent(buffer, path);
}

// The lines every start writes before it runs anything; the arguments
// themselves may hold secrets.
void LogLaunch(const std::string& path, const std::vector<std::string>& args) {
  Logger* log = Logger::getInstance();
  log->logDebug(kNativeUtilsTag, "Launch Process at path %s", path.c_str());
  for (size_t i = 0; i < args.size(); ++i)
    log->logDebug(kNativeUtilsTag, "Launch Process With Arg %d : %s", static_cast<int>(i), "*****");
}

void RaiseWhenItShowsUp(pid_t pid, const std::string& path, bool quiet) {
  platform::RunLoop& loop = platform::RunLoop::Current();
  platform::ProcessRaiser& raiser = platform::ProcessRaiser::Current();
  platform::RunLoop::Clock::time_point until = loop.Now() + kRaiseWait;
  for (;;) {
    if (raiser.Raise(pid)) {
      if (!quiet)
        Logger::getInstance()->logInfo(kNativeUtilsTag, "Bring to front process .... %d", pid);
      return;
    }
    if (loop.Now() >= until) break;
    loop.RunFor(kRaiseInterval);
  }
  if (!quiet)
    Logger::getInstance()->logWarn(
        kNativeUtilsTag, "Failed bring front... took much time to Launch Process %s", path.c_str());
}

void RunCallbackDetached(void* (*callback)(void*), pid_t pid) {
  try {
    // The pid travels as the pointer's value, not as an address: the callback must cast it back
    // and never dereference it. The thread is detached, so nobody joins it and the callback's
    // return value is dropped.
    std::thread(callback, reinterpret_cast<void*>(static_cast<intptr_t>(pid))).detach();
  } catch (const std::system_error&) {
    // No thread could be made: the program runs all the same.
  }
}

}  // namespace

bool utilCreateProcessWithReturnCode(const std::string& path, const std::vector<std::string>& args,
                                     unsigned long& status, bool wait, unsigned long& exitCode,
                                     bool) {
  Logger* log = Logger::getInstance();
  if (path.empty()) {
    log->logError(kNativeUtilsTag, "CreateProcess failed. PathToProcess does not exist.");
    return false;
  }
  if (!SomethingAt(path)) {
    log->logError(kNativeUtilsTag, "File doesnot exists at: '%s'", path.c_str());
    return false;
  }
  LogLaunch(path, args);
  log->logInfo(kNativeUtilsTag, "Launch Process With Task ");

  std::string program = AbsolutePath(path);
  platform::ProcessOptions options;
  options.workingDirectory = platform::PosixDirName(program);
  options.wait = wait;
  platform::ProcessResult run = platform::RunProcess(program, args, options);
  if (run.outcome == platform::ProcessOutcome::CouldNotStart) {
    log->logError(kNativeUtilsTag, "Launch Process With Task ");
    return false;
  }
  if (!wait) {
    status = 0;
    exitCode = 0;
  } else if (run.outcome == platform::ProcessOutcome::Exited) {
    exitCode = static_cast<unsigned long>(run.exitStatus);
  } else if (run.outcome == platform::ProcessOutcome::Signalled) {
    exitCode = static_cast<unsigned long>(run.signal);
  } else {
    exitCode = kExitCodeUnknown;
  }
  return true;
}

bool utilStartProcess(const std::string& path, const std::vector<std::string>& args,
                      bool foreground, bool newInstance, void* (*callback)(void*), bool quiet) {
  if (path.empty() || !SomethingAt(path)) return false;
  if (!quiet) LogLaunch(path, args);
  if (foreground) {
    using Answer = platform::ForegroundLauncher::Answer;
    Answer answer =
        platform::ForegroundLauncher::Current().Launch(path, args, newInstance, nullptr);
    if (answer != Answer::NotPrepared) return answer == Answer::Started;
  }
  if (!quiet) Logger::getInstance()->logInfo(kNativeUtilsTag, "Launch Process With Task ");
  platform::ProcessOptions options;
  options.wait = false;
  platform::ProcessResult run = platform::RunProcess(path, args, options);
  if (run.outcome != platform::ProcessOutcome::NotWaited) return false;
  if (foreground) {
    if (!quiet)
      Logger::getInstance()->logInfo(kNativeUtilsTag, "Launching process .... %d", run.pid);
    RaiseWhenItShowsUp(run.pid, path, quiet);
  } else if (callback != nullptr && run.pid != 0) {
    RunCallbackDetached(callback, run.pid);
  }
  return true;
}

bool utilCreateProcess(const std::string& path, const std::vector<std::string>& args,
                       bool foreground, void* (*callback)(void*)) {
  return utilStartProcess(path, args, foreground, true, callback, false);
}

// Asks the launcher for no new instance, unlike utilCreateProcess. The fallback is a plain start
// without arguments, and it does not try to raise the process.
bool utilLaunchApplication(const std::string& path) {
  if (!SomethingAt(path)) return false;
  using Answer = platform::ForegroundLauncher::Answer;
  Answer answer = platform::ForegroundLauncher::Current().Launch(path, {}, false, nullptr);
  if (answer != Answer::NotPrepared) return answer == Answer::Started;
  platform::ProcessOptions options;
  options.wait = false;
  return platform::RunProcess(path, {}, options).outcome == platform::ProcessOutcome::NotWaited;
}
