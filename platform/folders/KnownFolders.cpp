#include "platform/folders/KnownFolders.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/files/FileEntries.h"
#include "platform/paths/MachinePaths.h"
#include "platform/paths/PathRules.h"
#include "platform/posix/UniqueFd.h"
#include "platform/users/Users.h"

namespace platform {
namespace {

// user-dirs.dirs holds a line per folder; what lies beyond this is not read.
constexpr size_t kMaxUserDirsBytes = 1 << 20;

// The user's Documents folder as user-dirs.dirs names it: a line
// XDG_DOCUMENTS_DIR="$HOME/<path>" or XDG_DOCUMENTS_DIR="/<path>"; the last
// such line counts. Else <home>/Documents.
std::string DocumentsFolder(const std::string& home, const std::string& configFolder) {
  std::string folder = CleanPath(home) + "/Documents";
  // Read without waiting and only so far: a pipe or a device put there must
  // neither hang the lookup nor be read without end.
  std::string content;
  if (ReadFileStart(configFolder + "/user-dirs.dirs", kMaxUserDirsBytes, content) != 0)
    content.clear();
  std::istringstream dirs(content);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(dirs, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
      folder = CleanPath(home + value.substr(5));
    } else if (!value.empty() && value[0] == '/') {
      folder = CleanPath(value);
    }
  }
  return folder;
}

// A user-domain folder below `home`; the XDG variables count only when
// `ownEnvironment` (the home is the effective user's).
std::string UserPlace(const std::string& home, FolderKind kind, bool ownEnvironment) {
  if (kind == FolderKind::kHome) return home;
  if (!IsUsableBaseFolder(home)) return "";
  auto fromEnvironment = [ownEnvironment](const char* name) -> std::string {
    const char* value = ownEnvironment ? std::getenv(name) : nullptr;
    return value != nullptr && value[0] == '/' ? CleanPath(value) : "";
  };
  if (kind == FolderKind::kApplicationSupport) {
    std::string data = fromEnvironment("XDG_DATA_HOME");
    return !data.empty() ? data : CleanPath(home) + "/.local/share";
  }
  if (kind == FolderKind::kDocuments) {
    std::string config = fromEnvironment("XDG_CONFIG_HOME");
    return DocumentsFolder(home, !config.empty() ? config : CleanPath(home) + "/.config");
  }
  return "";
}

// The folder's place, or "" when the combination names none.
std::string PlaceOf(FolderDomain domain, FolderKind kind) {
  if (domain == FolderDomain::kUser) return UserPlace(EffectiveUserHome(), kind, true);
  switch (kind) {
    case FolderKind::kApplicationSupport:
      return MachinePath("/var/lib");
    case FolderKind::kSharedUserData:
      return domain == FolderDomain::kLocal ? MachinePath("/var/local") : "";
    case FolderKind::kApplications:
    case FolderKind::kUtilities:
      return domain == FolderDomain::kLocal ? MachinePath("/opt") : "";
    case FolderKind::kPreferences:
      return domain == FolderDomain::kLocal ? MachinePath("/etc") : "";
    case FolderKind::kHome:
    case FolderKind::kDocuments:
      break;
  }
  return "";
}

// mkdir of the folder and its missing ancestors; 0 or the errno value. Each
// folder made is handed to `owner` when one is given.
int MakeFolderChain(const std::string& path, mode_t mode, const UserAccount* owner) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  std::string parent = DeletingLastPathComponent(path);
  if (parent != path && !parent.empty()) {
    int error = MakeFolderChain(parent, mode, owner);
    if (error != 0) return error;
  }
  if (mkdir(path.c_str(), mode) != 0) return errno == EEXIST ? 0 : errno;
  if (owner != nullptr) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return errno;
    if (fchown(fd.get(), owner->uid, owner->gid) != 0) return errno;
  }
  return 0;
}

int FindAt(const std::string& place, mode_t mode, bool create, const UserAccount* owner,
           std::string& path) {
  if (!IsUsableBaseFolder(place)) return ENOENT;
  struct stat info;
  int error = 0;
  if (create) {
    error = MakeFolderChain(place, mode, owner);
  } else if (stat(place.c_str(), &info) != 0) {
    error = errno;
  } else if (!S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
  }
  if (error != 0) return error;
  path = place;
  return 0;
}

// Runs `work` on a thread of its own that reaches the file system as `user`
// (file-system ids and groups are per thread in the kernel; the raw calls keep
// them to that thread, which then ends), so every link it follows and every
// folder it makes goes by that user's rights and is that user's. False when
// the thread or the identity cannot be had, or the work threw.
template <typename Work>
bool WithRightsOf(const UserAccount& user, Work work) {
  bool done = false;
  try {
    std::thread worker([&user, &work, &done] {
      const gid_t group = user.gid;
      if (syscall(SYS_setgroups, 1, &group) != 0) return;
      setfsgid(user.gid);
      setfsuid(user.uid);
      // Each call answers the id it replaced: -1 changes nothing.
      if (static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))) != user.gid ||
          static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) != user.uid)
        return;
      try {
        work();
        done = true;
      } catch (...) {
        // Nothing may leave the thread: the caller hears of a failed lookup.
      }
    });
    worker.join();
  } catch (const std::system_error&) {
    return false;
  }
  return done;
}

}  // namespace

int FindFolder(FolderDomain domain, FolderKind kind, bool create, std::string& path) {
  return FindAt(PlaceOf(domain, kind), domain == FolderDomain::kUser ? 0700 : 0755, create, nullptr,
                path);
}

int FindUserFolder(const UserAccount& user, FolderKind kind, bool create, std::string& path) {
  // Another user's home is never made here: without it there is no folder.
  struct stat info;
  if (!IsUsableBaseFolder(user.home) || stat(user.home.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode))
    return ENOENT;
  if (geteuid() != 0 || user.uid == 0)
    return FindAt(UserPlace(user.home, kind, false), 0700, create, &user, path);
  // As root, the user's own files (user-dirs.dirs, links in the home) must
  // not get a folder made where the user could not make one.
  int error = EPERM;
  std::string found;
  if (!WithRightsOf(user, [&] {
        error = FindAt(UserPlace(user.home, kind, false), 0700, create, nullptr, found);
      }))
    return EPERM;
  if (error == 0) path = found;
  return error;
}

}  // namespace platform
