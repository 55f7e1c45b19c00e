#include "prefstore/db/StoreFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/FileEntries.h"
#include "utils/native/FileOperations.h"
#include "utils/native/PathExistence.h"

namespace prefstore {

bool CreateEmptyStoreFile(const std::string& path) {
  int error = platform::CreateNewFile(path, kStoreFileMode);
  // A file that appeared between the caller's check and this call counts as success, so two
  // processes may create the store at once.
  return error == 0 || (error == EEXIST && utilFileExitsAtPath(path));
}

bool DeleteStoreFile(const std::string& path) {
  if (path.empty()) return false;
  // The database first: a companion left without it is harmless, a hot
  // journal removed before it would damage it.
  if (!utilDeleteFileIfExitsAtPath(path)) return false;
  bool all = true;
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    all = utilDeleteFileIfExitsAtPath(path + suffix) && all;
  return all;
}

std::optional<StoreFileIdentity> StoreFileIdentityOf(const std::string& path) {
  std::optional<struct stat> info = platform::EntryStatus(path);
  if (!info) return std::nullopt;
  StoreFileIdentity identity;
  identity.device = info->st_dev;
  identity.inode = info->st_ino;
  return identity;
}

StoreFileRemoval RemoveDamagedStoreFile(const std::string& path,
                                        const std::optional<StoreFileIdentity>& damaged) {
  std::optional<StoreFileIdentity> present = StoreFileIdentityOf(path);
  if (present && !(damaged && *present == *damaged)) return StoreFileRemoval::kReplaced;
  return DeleteStoreFile(path) ? StoreFileRemoval::kRemoved : StoreFileRemoval::kFailed;
}

}  // namespace prefstore
