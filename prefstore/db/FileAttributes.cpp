/*
 * Sets or tests the permission bits of one file, after refusing an empty path and looking for the
 * file; a missing file counts as success when setting and as an error when testing.
 */
#include "prefstore/db/FileAttributes.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/FileEntries.h"
#include "prefstore/StoreLog.h"
#include "prefstore/db/StoreFile.h"
#include "utils/native/PathExistence.h"

int setFileAttributesToDefault(const std::string& path) {
  if (path.empty()) {
    NMB_LOG_INFO("Invalid arguments to setFileAttributesToDefault");
    return -1;
  }
  if (!utilFileExitsAtPath(path)) {
    NMB_LOG_INFO("File Path :%s does not exist", path.c_str());
    return 0;
  }
  int error = platform::SetFileMode(path, prefstore::kStoreFileMode);
  if (error != 0) {
    NMB_LOG_INFO("Failed to set default attributes for File :%s error:%d ", path.c_str(), error);
    return -1;
  }
  return 0;
}

int isFileReadOnly(const std::string& path) {
  if (path.empty()) {
    NMB_LOG_WARN("Invalid arguments while checking if file is read-only");
    return -1;
  }
  if (!utilFileExitsAtPath(path)) {
    NMB_LOG_WARN("File :%s is not present at current location", path.c_str());
    return -1;
  }
  std::optional<struct stat> info = platform::EntryStatus(path);
  if (!info) {
    NMB_LOG_WARN("lstat failed while detecting if file is read-only");
    return -1;
  }
  // Both owner bits must be set: 0600 and 0644 give 0, while 0400 and 0200 give 1. The bits alone
  // decide, whichever user the process runs as.
  if ((info->st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) {
    NMB_LOG_INFO("File path :%s has no write permissions", path.c_str());
    return 1;
  }
  NMB_LOG_INFO("File path :%s has write permissions", path.c_str());
  return 0;
}
