#include "prefstore/db/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/UniqueFd.h"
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
  int error = 0;
  // A file that its owner may not read is opened for writing instead.
  platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid() && errno == EACCES) fd.reset(open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    error = errno;
  } else {
    struct stat info;
    if (fstat(fd.get(), &info) != 0) {
      error = errno;
    } else if (!S_ISREG(info.st_mode)) {
      error = EINVAL;
    } else if ((info.st_mode & 07777) != prefstore::kStoreFileMode &&
               fchmod(fd.get(), prefstore::kStoreFileMode) != 0) {
      error = errno;
    }
  }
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
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    NMB_LOG_WARN("lstat failed while detecting if file is read-only");
    return -1;
  }
  if ((info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) {
    NMB_LOG_INFO("File path :%s has no write permissions", path.c_str());
    return 1;
  }
  NMB_LOG_INFO("File path :%s has write permissions", path.c_str());
  return 0;
}
