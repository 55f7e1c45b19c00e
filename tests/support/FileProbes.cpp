/*
 * Answers questions about file system entries with one stat call each. lstat looks at a link
 * itself, stat at what it leads to. Any failure of the call, not just a missing entry, reads as
 * false or 0.
 */
#include "tests/support/FileProbes.h"

#include <sys/stat.h>

namespace vorbtest {

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

unsigned ModeOf(const std::string& path) {
  struct stat info;
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
  // becomes 0644.
  return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

unsigned TargetModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFolderItself(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace vorbtest
