#include "utils/native/DirectoryOperations.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/FileEntries.h"
#include "platform/files/FileTree.h"
#include "platform/files/FolderListing.h"
#include "platform/paths/MachinePaths.h"
#include "platform/paths/PathRules.h"
#include "utils/native/NativeLog.h"
#include "utils/native/PathExistence.h"
#include "utils/native/UUIDString.h"

namespace {

// True when the folder has an entry other than "." and "..". Unreadable
// folders count as not empty.
bool HasEntries(const std::string& path) {
  std::vector<std::string> names;
  if (platform::ListFolderNames(path, platform::NameOrder::kAsStored, names) != 0) return true;
  return !names.empty();
}

}  // namespace

bool utilCreateDirectoryPath(std::string& path, bool) {
  return utilCreateDirectoryPathWithAttributes(path.c_str(), kKeepOwnerAndMode, kKeepOwnerAndMode,
                                               0775);
}

bool utilCreateDirectoryPathWithAttributes(const char* path, unsigned owner, unsigned group,
                                           unsigned short mode) {
  if (path == nullptr) return false;
  // "/" and "." are their own parents, which ends the recursion. With only /x present, "/x/a/b"
  // first makes /x/a and then /x/a/b. The inner result is not tested: if an ancestor is still
  // missing, making `path` fails too.
  std::string parent = platform::PosixDirName(path);
  if (parent != path && !platform::EntryStatus(parent))
    utilCreateDirectoryPathWithAttributes(parent.c_str(), owner, group, mode);

  bool made = false;
  if (platform::EntryStatus(path)) {
    made = true;
  } else {
    int error = platform::MakeFolder(path, mode);
    // Another thread or process may make the folder after the test above, so EEXIST counts as
    // success.
    made = error == 0 || error == EEXIST;
  }
  // One keep value is enough to skip both changes. The umask then still applies: 0775 under umask
  // 022 leaves 0755.
  if (!made || owner == kKeepOwnerAndMode || group == kKeepOwnerAndMode) return made;
  if (platform::SetEntryOwner(path, owner, group) != 0) return false;
  // The mask keeps the permission, setuid, setgid and sticky bits. A failure here leaves the
  // folder in place with its new owner.
  return platform::SetEntryMode(path, mode & 07777) == 0;
}

bool utilCreateAndGetTempFolderPath(std::string& out) {
  std::string uuid;
  utilGetUUIDString(uuid);
  std::string path = platform::MachinePath("/tmp/" + uuid);
  if (!utilCreateDirectoryPath(path)) return false;
  // Set only once the folder exists, so a failure leaves `out` as it was.
  out = path;
  return true;
}

bool utilDeleteFolder(const std::string& path, bool, bool) {
  if (path.empty()) return true;
  int error = platform::RemoveTree(path);
  if (error == 0) return true;
  Logger::getInstance()->logInfo(kNativeUtilsTag,
                                 "NOTE Could not remove existing backup path. Error %s.",
                                 platform::ErrorText(error).c_str());
  return false;
}

bool utilDeleteFolderIfEmpty(const std::string& path) {
  if (path.empty()) return true;
  if (!utilFolderExitsAtPath(path)) {
    Logger::getInstance()->logWarn(kNativeUtilsTag, "utilDeleteFolderIfEmpty.Not a directory: %s.",
                                   path.c_str());
    return false;
  }
  if (HasEntries(path)) {
    Logger::getInstance()->logInfo(
        kNativeUtilsTag, "utilDeleteFolderIfEmpty.Files exist at path. %s.", path.c_str());
    return false;
  }
  // rmdir rather than a tree removal: content that arrives meanwhile stays.
  std::optional<struct stat> info = platform::EntryStatus(path);
  bool isLink = info && S_ISLNK(info->st_mode);
  int error = isLink ? platform::RemoveFile(path) : platform::RemoveFolder(path);
  if (error == 0) return true;
  Logger::getInstance()->logWarn(kNativeUtilsTag,
                                 "utilDeleteFolderIfEmpty.Could not remove path:%s Error:%s.",
                                 path.c_str(), platform::ErrorText(error).c_str());
  return false;
}

bool utilRenamePathToPath(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  int error = errno;
  Logger::getInstance()->logFatal(
      kNativeUtilsTag, "Failed to rename. Error code (%d:%s). Directory from %s to %s.", error,
      platform::ErrorText(error).c_str(), from.c_str(), to.c_str());
  return false;
}
