/*
 * Chooses between facts installed for the process and fresh Linux facts built from the root
 * setting. The installed pointer is shared state, read and replaced only under one mutex.
 */
#include "platform/machine/MachineFacts.h"

#include <mutex>

#include "platform/machine/LinuxMachineFacts.h"
#include "platform/settings/Settings.h"

namespace platform {
namespace {

std::mutex& InstalledMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const MachineFacts>& Installed() {
  static std::shared_ptr<const MachineFacts> installed;
  return installed;
}

}  // namespace

MachineFacts::~MachineFacts() = default;

std::shared_ptr<const MachineFacts> CurrentMachineFacts() {
  {
    std::lock_guard<std::mutex> guard(InstalledMutex());
    if (Installed()) return Installed();
  }
  // Built anew on each call, so a changed root setting takes effect at the next call.
  return std::make_shared<LinuxMachineFacts>(SettingOr(platform::settings::kRootPrefix));
}

void SetMachineFacts(std::shared_ptr<const MachineFacts> facts) {
  std::lock_guard<std::mutex> guard(InstalledMutex());
  Installed() = std::move(facts);
}

}  // namespace platform
