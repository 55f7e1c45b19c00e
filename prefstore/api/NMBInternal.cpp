/*
 * Works out where the store file lives, tells a caller whether a failed database call is worth
 * repeating, and handles the C buffers that carry record texts. A path is either the caller's own
 * text or a folder that is looked up, checked, converted and given a suffix. Texts are allocated
 * with calloc and records are released with free, so both sides must stay on that allocator.
 */
#include "prefstore/api/NMBInternal.h"

#include <climits>
#include <cstdlib>

#include "platform/paths/PathRules.h"
#include "prefstore/StoreLog.h"
#include "prefstore/api/NMBLibStruct.h"
#include "utils/native/NativeConversions.h"
#include "utils/native/StrCpy.h"
#include "utils/native/WellKnownFolders.h"

bool _nmb_getPrefsFilePathForType(std::string& out, nmb_path_type type) {
  std::string folder;
  if (type == NMB_PATH_USER) {
    if (!utilGetUserAppDataFolder(folder) || !platform::IsUsableBaseFolder(folder)) {
      NMB_LOG_ERROR("failed to get user specific Folder path ...");
      return false;
    }
    if (!utilGetStringFromNativeString(folder.c_str(), out)) {
      NMB_LOG_ERROR("failed to convert user specific Folder path from nativestring to string ");
      return false;
    }
    out += "/Zorvan/VORB/nmb.db";
    return true;
  }
  // Any type other than NMB_PATH_USER ends up here. The suffix added below has no Zorvan part, so
  // the documented shared path relies on this folder to supply it.
  if (!utilGetKDLPath(folder) || !platform::IsUsableBaseFolder(folder)) {
    NMB_LOG_ERROR("failed to get common Folder path ...");
    return false;
  }
  if (!utilGetStringFromNativeString(folder.c_str(), out)) {
    NMB_LOG_ERROR("failed to convert kdl path from nativestring to string ");
    return false;
  }
  out += "/VORB/nmb.db";
  return true;
}

int _nmb_getPrefsFilePathWithFallbacks(const char* dbPath, std::string& out) {
  // A non-null path wins even when it is an empty string, and it skips the folder checks.
  if (dbPath != nullptr) {
    out = dbPath;
    return NMB_OK;
  }
  if (!_nmb_getPrefsFilePathForType(out, NMB_PATH_USER)) {
    NMB_LOG_ERROR("failed in getting default prefsFilePath ");
    return NMB_ERROR;
  }
  return NMB_OK;
}

bool _nmb_handle_NMDReturnedStatus(NMBLibStruct* ref, NmdStatus status) {
  NMB_LOG_INFO("_nmb_handle_NMDReturnedStatus called with nmdStatus as:%d", status);
  if (status == NMD_NOT_INITIALIZED) {
    if (ref->database.nmd_consumeRecreatedDB() == NMD_OK) return true;
    NMB_LOG_INFO("nmd_consumeRecreatedDB returned failure in _nmb_handle_NMDReturnedStatus");
    return false;
  }
  if (status == NMD_CORRUPT) {
    if (ref->database.nmd_tryDBDeleteRecreate() == NMD_OK) return true;
    NMB_LOG_INFO("nmd_tryDBDeleteRecreate returned failure in _nmb_handle_NMDReturnedStatus");
    return false;
  }
  // Other statuses, NMD_OK included, trigger no recovery, and false tells the caller not to repeat
  // the call.
  return false;
}

bool _nmb_copyDataBuffer(char** dst, const std::string& src) {
  if (src.empty()) {
    NMB_LOG_WARN("Source Buffer is empty in _nmb_copyDataBuffer");
    return false;
  }
  if (*dst != nullptr) {
    NMB_LOG_WARN("Destination buffer already has some data in _nmb_copyDataBuffer");
    return false;
  }
  // The size test runs before the allocation and keeps length + 1 below within an int. For "abc",
  // calloc provides 4 bytes and the copy gets capacity 4 and length 3.
  if (src.size() >= static_cast<size_t>(INT_MAX) ||
      (*dst = static_cast<char*>(std::calloc(src.size() + 1, 1))) == nullptr) {
    NMB_LOG_FATAL("Failed in allocating memory to destination buffer in _nmb_copyDataBuffer");
    return false;
  }
  int length = static_cast<int>(src.size());
  if (!utilStrCpy(*dst, length + 1, src.c_str(), length)) {
    NMB_LOG_FATAL("Failed in copying sourceBuffer to destinationBuffer");
    return false;
  }
  return true;
}

bool _nmb_freeRecordData(NMBData*** list) {
  if (list == nullptr || *list == nullptr) {
    NMB_LOG_WARN("Invalid arguments to _nmb_freeRecordData");
    return false;
  }
  NMBData** records = *list;
  // An array holding only its null terminator is still freed although the result is false, so the
  // caller must drop its pointer then too.
  if (records[0] == nullptr) {
    NMB_LOG_WARN("Invalid arguments to _nmb_freeRecordData");
    std::free(records);
    return false;
  }
  for (NMBData** slot = records; *slot != nullptr; ++slot) {
    NMBData* record = *slot;
    std::free(record->domain);
    std::free(record->subDomain);
    std::free(record->key);
    std::free(record->value);
    std::free(record);
  }
  std::free(records);
  NMB_LOG_DEBUG("Freed allocated memory to the record buffer");
  return true;
}
