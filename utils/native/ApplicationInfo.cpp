#include "utils/native/ApplicationInfo.h"

#include <elf.h>

#include "platform/desktop/DesktopOpener.h"
#include "platform/paths/PathRules.h"
#include "platform/system/Executable.h"

namespace {

struct PoolToken {};

}  // namespace

bool utilGetApplicationName(std::string& out) {
  std::string executable = platform::ExecutablePath();
  std::string bundle = platform::BundlePathOfExecutable(executable);
  // /opt/Mivra.app/Contents/MacOS/mivra gives "Mivra.app"; /usr/bin/mivra gives "mivra".
  out = platform::PathExtension(bundle) == "app" ? platform::LastPathComponent(bundle)
                                                 : platform::LastPathComponent(executable);
  return true;
}

bool utilGetSelfPath(std::string& out) {
  std::string bundle = platform::BundlePathOfExecutable(platform::ExecutablePath());
  if (bundle.empty()) return false;
  out = platform::PathExtension(bundle) == "app" ? platform::DeletingLastPathComponent(bundle)
                                                 : bundle;
  return true;
}

bool utilOpenURL(const std::string& url) { return platform::DesktopOpener::Current().OpenURL(url); }

void* utilGetPool() { return new PoolToken; }

void utilReleasePool(void* pool) { delete static_cast<PoolToken*>(pool); }

bool utilIs64Bit() {
  platform::ElfIdentity identity;
  // An unreadable executable also gives false, as does a 64-bit program for another machine, such
  // as ARM.
  if (!platform::ReadElfIdentity(platform::ExecutablePath(), identity)) return false;
  return identity.is64Bit && (identity.machine == EM_X86_64 || identity.machine == EM_PPC64);
}
