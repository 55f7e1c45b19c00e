#include "prefstore/db/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utils/native/FileOperations.h"
#include "utils/native/PathExistence.h"

namespace prefstore {

bool CreateEmptyStoreFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kStoreFileMode);
  if (fd < 0) return errno == EEXIST && utilFileExitsAtPath(path);
  bool moded = fchmod(fd, kStoreFileMode) == 0;
  close(fd);
  return moded;
}

bool DeleteStoreFile(const std::string& path) {
  if (path.empty()) return false;
  // The database first: a companion left without it is harmless, a hot
  // journal removed before it would damage it.
  if (!utilDeleteFileIfExitsAtPath(path)) return false;
  bool all = true;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) all = utilDeleteFileIfExitsAtPath(path + suffix) && all;
  return all;
}

}  // namespace prefstore
