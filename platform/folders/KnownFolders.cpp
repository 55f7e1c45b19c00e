#include "platform/folders/KnownFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/paths/MachinePaths.h"
#include "platform/paths/PathRules.h"
#include "platform/users/Users.h"

namespace platform {
namespace {

// The folder's place, or "" when the combination names none.
std::string PlaceOf(FolderDomain domain, FolderKind kind) {
  if (domain == FolderDomain::kUser) {
    std::string home = EffectiveUserHome();
    if (kind == FolderKind::kHome) return home;
    if (kind != FolderKind::kApplicationSupport) return "";
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return CleanPath(data);
    return IsUsableBaseFolder(home) ? CleanPath(home) + "/.local/share" : "";
  }
  switch (kind) {
    case FolderKind::kApplicationSupport:
      return MachinePath("/var/lib");
    case FolderKind::kApplications:
    case FolderKind::kUtilities:
      return domain == FolderDomain::kLocal ? MachinePath("/opt") : "";
    case FolderKind::kPreferences:
      return domain == FolderDomain::kLocal ? MachinePath("/etc") : "";
    case FolderKind::kHome:
      break;
  }
  return "";
}

// mkdir of the folder and its missing ancestors; 0 or the errno value.
int MakeFolderChain(const std::string& path, mode_t mode) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  std::string parent = DeletingLastPathComponent(path);
  if (parent != path && !parent.empty()) {
    int error = MakeFolderChain(parent, mode);
    if (error != 0) return error;
  }
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace

int FindFolder(FolderDomain domain, FolderKind kind, bool create, std::string& path) {
  std::string place = PlaceOf(domain, kind);
  if (!IsUsableBaseFolder(place)) return ENOENT;
  mode_t mode = domain == FolderDomain::kUser ? 0700 : 0755;
  struct stat info;
  int error = 0;
  if (create) {
    error = MakeFolderChain(place, mode);
  } else if (stat(place.c_str(), &info) != 0) {
    error = errno;
  } else if (!S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
  }
  if (error != 0) return error;
  path = place;
  return 0;
}

}  // namespace platform
