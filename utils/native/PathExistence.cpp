#include "utils/native/PathExistence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool utilPathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool utilFileExitsAtPath(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool utilFolderExitsAtPath(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool utilFolderHasPermission(const std::string& path, const PermissionType& type) {
  if (!utilFolderExitsAtPath(path)) return false;
  int wanted = type == kPermissionRead ? R_OK : W_OK;
  return faccessat(AT_FDCWD, path.c_str(), wanted, AT_EACCESS) == 0;
}
