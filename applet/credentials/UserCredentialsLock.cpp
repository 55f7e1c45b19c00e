#include "applet/credentials/UserCredentialsLock.h"

#include <cstdint>

#include "prefstore/api/NMBInternal.h"
#include "prefstore/crypt/CryptEngine.h"
#include "prefstore/crypt/HexCodec.h"
#include "utils/native/DirectoryOperations.h"
#include "utils/native/PathsAndVolumes.h"

namespace {

constexpr char kLockFileName[] = "QLTSignIn.lock";

std::mutex& ThreadsMutex() {
  static std::mutex mutex;
  return mutex;
}

// The lock file beside the per-user store file, its folder made when it is
// missing (as the store makes it); false when there is no such folder.
bool LockFilePath(std::string& out) {
  std::string folder;
  if (!_nmb_getPrefsFilePathForType(folder, NMB_PATH_USER) || !utilRemoveFileSpec(folder) ||
      folder.empty() || !utilCreateDirectoryPath(folder))
    return false;
  out = folder + "/" + kLockFileName;
  return true;
}

// The slot of an identifier: the first eight bytes of its SHA-256 digest,
// below the slot limit.
bool SlotOf(const std::string& userGUID, std::uint64_t& slot) {
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  std::string digest;
  unsigned char bytes[8];
  if (engine.getHashStringForType(CE_HASH_SHA256, userGUID, digest) != CE_SUCCESS ||
      digest.size() < 2 * sizeof bytes)
    return false;
  utilHexStr2CharStr(digest.c_str(), bytes, sizeof bytes);
  slot = 0;
  for (unsigned char byte : bytes) slot = slot << 8 | byte;
  slot %= platform::FileSlotLock::kSlotLimit;
  return true;
}

}  // namespace

UserCredentialsLock::UserCredentialsLock(const std::string& userGUID, bool wait)
    : threads_(ThreadsMutex(), std::defer_lock) {
  if (wait) {
    threads_.lock();
  } else if (!threads_.try_lock()) {
    return;
  }
  std::string path;
  std::uint64_t slot = 0;
  if (LockFilePath(path) && SlotOf(userGUID, slot) && slot_.Acquire(path, slot, wait) == 0) return;
  if (!wait) threads_.unlock();
}
