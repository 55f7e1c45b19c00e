#include "utils/native/Ownership.h"

#include "platform/files/FileTree.h"
#include "utils/native/NativeLog.h"

bool utilChown(const std::string& path) {
  int error = platform::SetTreeOwner(path, 0, 0, [](const std::string& entry, int failure) {
    Logger::getInstance()->logWarn(
        kNativeUtilsTag,
        "Failed to change owner and group. Errorno (%d) error msg(%s) for ptah %s.", failure,
        platform::ErrorText(failure).c_str(), entry.c_str());
  });
  if (error != 0) {
    Logger::getInstance()->logWarn(kNativeUtilsTag, "Failed to open fts stream. %s.", path.c_str());
    return false;
  }
  return true;
}
