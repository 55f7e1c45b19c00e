/*
 * Starts a program through RunProcess without waiting for it, and hands out the launcher in use:
 * the object last installed in the ServiceSlot, or one static Linux launcher while the slot holds
 * null.
 */
#include "platform/desktop/ForegroundLauncher.h"

#include "platform/desktop/ServiceSlot.h"
#include "platform/process/ProcessRunner.h"

namespace platform {
namespace {

class LinuxForegroundLauncher : public ForegroundLauncher {
 public:
  Answer Launch(const std::string& program, const std::vector<std::string>& arguments, bool,
                pid_t* pid) override {
    ProcessOptions options;
    options.wait = false;
    ProcessResult started = RunProcess(program, arguments, options);
    // With wait off, NotWaited is the outcome that counts as a start; on any other, *pid stays
    // unwritten.
    if (started.outcome != ProcessOutcome::NotWaited) return Answer::Failed;
    if (pid != nullptr) *pid = started.pid;
    return Answer::Started;
  }
};

}  // namespace

ForegroundLauncher& ForegroundLauncher::Current() {
  static LinuxForegroundLauncher onLinux;
  return ServiceSlot<ForegroundLauncher>::Get(onLinux);
}

void ForegroundLauncher::Install(ForegroundLauncher* launcher) {
  ServiceSlot<ForegroundLauncher>::Install(launcher);
}

}  // namespace platform
