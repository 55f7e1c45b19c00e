#include "utils/native/Ownership.h"

#include <fts.h>
#include <unistd.h>

#include <cerrno>

#include "utils/native/NativeLog.h"

bool utilChown(const std::string& path) {
  char* roots[] = {const_cast<char*>(path.c_str()), nullptr};
  FTS* walk = fts_open(roots, FTS_NOCHDIR | FTS_NOSTAT | FTS_PHYSICAL | FTS_XDEV | FTS_WHITEOUT, nullptr);
  if (walk == nullptr) {
    Logger::getInstance()->logWarn(kNativeUtilsTag, "Failed to open fts stream. %s.", path.c_str());
    return false;
  }
  while (FTSENT* entry = fts_read(walk)) {
    if (lchown(entry->fts_path, 0, 0) == 0) continue;
    int error = errno;
    Logger::getInstance()->logWarn(kNativeUtilsTag,
                                   "Failed to change owner and group. Errorno (%d) error msg(%s) for ptah %s.", error,
                                   platform::ErrorText(error).c_str(), entry->fts_path);
  }
  fts_close(walk);
  return true;
}
