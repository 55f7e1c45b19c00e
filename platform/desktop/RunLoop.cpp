#include "platform/desktop/RunLoop.h"

#include <thread>

#include "platform/desktop/ServiceSlot.h"

namespace platform {
namespace {

class LinuxRunLoop : public RunLoop {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void RunFor(std::chrono::milliseconds interval) override {
    std::this_thread::sleep_for(interval);
  }
};

}  // namespace

RunLoop& RunLoop::Current() {
  static LinuxRunLoop onLinux;
  return ServiceSlot<RunLoop>::Get(onLinux);
}

void RunLoop::Install(RunLoop* loop) { ServiceSlot<RunLoop>::Install(loop); }

}  // namespace platform
