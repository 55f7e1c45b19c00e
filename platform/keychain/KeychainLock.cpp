#include "platform/keychain/KeychainLock.h"

#include <fcntl.h>
#include <sys/file.h>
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
  if (FindFolder(FolderDomain::kUser, FolderKind::kApplicationSupport, true, folder) != 0) return "";
  return folder + kLockFileName;
}

KeychainLock::KeychainLock(std::chrono::steady_clock::time_point until) {
  std::string path = Path();
  if (path.empty()) return;
  file_.reset(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file_.valid()) return;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (flock(file_.get(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace platform
