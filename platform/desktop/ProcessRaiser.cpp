/*
 * Answers false for every process ID on Linux, and resolves Current() to the installed raiser or,
 * while the slot holds null, to one static object.
 */
#include "platform/desktop/ProcessRaiser.h"

#include "platform/desktop/ServiceSlot.h"

namespace platform {
namespace {

class LinuxProcessRaiser : public ProcessRaiser {
 public:
  bool Raise(pid_t) override { return false; }
};

}  // namespace

ProcessRaiser& ProcessRaiser::Current() {
  static LinuxProcessRaiser onLinux;
  return ServiceSlot<ProcessRaiser>::Get(onLinux);
}

void ProcessRaiser::Install(ProcessRaiser* raiser) { ServiceSlot<ProcessRaiser>::Install(raiser); }

}  // namespace platform
