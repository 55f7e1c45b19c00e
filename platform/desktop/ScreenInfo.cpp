/*
 * Reports the resolution as unknown (an empty optional, not zero) on Linux; an installed object
 * answers instead until null is installed again.
 */
#include "platform/desktop/ScreenInfo.h"

#include "platform/desktop/ServiceSlot.h"

namespace platform {
namespace {

class LinuxScreenInfo : public ScreenInfo {
 public:
  std::optional<double> MainScreenDotsPerInch() override { return std::nullopt; }
};

}  // namespace

ScreenInfo& ScreenInfo::Current() {
  static LinuxScreenInfo onLinux;
  return ServiceSlot<ScreenInfo>::Get(onLinux);
}

void ScreenInfo::Install(ScreenInfo* screen) { ServiceSlot<ScreenInfo>::Install(screen); }

}  // namespace platform
