#include "utils/native/NotificationWorkflows.h"

#include <chrono>
#include <memory>
#include <string>

#include "platform/desktop/NotificationPoster.h"
#include "platform/desktop/RunLoop.h"
#include "platform/settings/Settings.h"
#include "utils/locks/ZVNSemaphoreLock.h"
#include "utils/native/NativeLog.h"

namespace {

constexpr int kWorkflowLockId = 77445459;
constexpr int kWorkflowUnits = 255;
constexpr std::chrono::seconds kCloseWait{30};
constexpr std::chrono::milliseconds kCloseInterval{500};

// The identifier the Trellis notifier is known by.
std::string TrellisNotifierId() {
  return platform::SettingOr(platform::settings::kTrellisNotifierId);
}

}  // namespace

bool utilCloseAllNotificationWorkflows() {
  auto lock = std::make_unique<ZVNSemaphoreLock>(kWorkflowLockId, kWorkflowUnits, LockTypeSystem);
  if (!lock->hasSet()) {
    Logger::getInstance()->logFatal(
        kNativeUtilsTag, "Error Failed to Create GlobalNonDeploymentWorkflowLock Object ...");
    return false;
  }
  if (!lock->isLocked()) return true;

  std::string notifier = TrellisNotifierId();
  platform::NotificationPoster::Current().Post(notifier + ".TerminateInstance_Notification",
                                               notifier);

  platform::RunLoop& loop = platform::RunLoop::Current();
  platform::RunLoop::Clock::time_point until = loop.Now() + kCloseWait;
  bool stillTaken = true;
  while (loop.Now() < until) {
    loop.RunFor(kCloseInterval);
    if (!lock->isLocked()) {
      stillTaken = false;
      break;
    }
  }
  lock.reset();
  if (stillTaken) {
    Logger::getInstance()->logFatal(kNativeUtilsTag,
                                    "Error Failed to close all Non Deployment Workflows ...");
    return false;
  }
  return true;
}
