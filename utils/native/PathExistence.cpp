/*
 * Answers existence and access questions from two kinds of status lookup: EntryStatus looks at a
 * final link itself, TargetStatus at what it points to. A dangling link therefore passes
 * utilPathExists but neither the file nor the folder test.
 */
#include "utils/native/PathExistence.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileEntries.h"

bool utilPathExists(const std::string& path) { return platform::EntryStatus(path).has_value(); }

bool utilFileExitsAtPath(const std::string& path) {
  std::optional<struct stat> info = platform::TargetStatus(path);
  return info && !S_ISDIR(info->st_mode);
}

bool utilFolderExitsAtPath(const std::string& path) {
  std::optional<struct stat> info = platform::TargetStatus(path);
  return info && S_ISDIR(info->st_mode);
}

bool utilFolderHasPermission(const std::string& path, const PermissionType& type) {
  if (!utilFolderExitsAtPath(path)) return false;
  int wanted = type == kPermissionRead ? R_OK : W_OK;
  return platform::CheckAccess(path, wanted) == 0;
}
