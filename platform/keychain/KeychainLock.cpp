#include "platform/keychain/KeychainLock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/folders/KnownFolders.h"

namespace platform {
namespace {

constexpr const char* kLockFileName = "/vorb.keychain.lock";
// The longest pause between two tries: an add holds the lock for two calls to
// the Secret Service, a few milliseconds.
constexpr std::chrono::milliseconds kLongestPause{8};

}  // namespace

std::string KeychainLock::Path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
    return std::string(runtime) + kLockFileName;
  std::string folder;
  if (FindFolder(FolderDomain::kUser, FolderKind::kApplicationSupport, true, folder) != 0)
    return "";
  return folder + kLockFileName;
}

KeychainLock::KeychainLock(std::chrono::steady_clock::time_point until) {
  std::string path = Path();
  if (path.empty()) return;
  std::chrono::milliseconds pause{1};
  while (slot_.Acquire(path, 0, false) == EAGAIN) {
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace platform
