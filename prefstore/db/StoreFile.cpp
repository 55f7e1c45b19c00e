#include "prefstore/db/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/UniqueFd.h"
#include "utils/native/FileOperations.h"
#include "utils/native/PathExistence.h"

namespace prefstore {

bool CreateEmptyStoreFile(const std::string& path) {
  platform::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kStoreFileMode));
  if (!fd.valid()) return errno == EEXIST && utilFileExitsAtPath(path);
  return fchmod(fd.get(), kStoreFileMode) == 0;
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

std::optional<StoreFileIdentity> StoreFileIdentityOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  StoreFileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  return identity;
}

StoreFileRemoval RemoveDamagedStoreFile(const std::string& path, const std::optional<StoreFileIdentity>& damaged) {
  std::optional<StoreFileIdentity> present = StoreFileIdentityOf(path);
  if (present && !(damaged && *present == *damaged)) return StoreFileRemoval::kReplaced;
  return DeleteStoreFile(path) ? StoreFileRemoval::kRemoved : StoreFileRemoval::kFailed;
}

}  // namespace prefstore
