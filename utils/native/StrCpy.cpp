#include "utils/native/StrCpy.h"

#include <cstring>

#include "utils/native/NativeLog.h"

bool utilStrCpy(char* dest, int destSize, const char* src, int) {
  if (dest == nullptr || src == nullptr) {
    Logger::getInstance()->logError(kNativeUtilsTag, "srcPtr or dstPtr is NULL");
    return false;
  }
  if (destSize <= 0) {
    Logger::getInstance()->logError(kNativeUtilsTag, "destination or source length is zero");
    return false;
  }
  size_t capacity = static_cast<size_t>(destSize);
  size_t length = std::strlen(src);
  size_t copied = length < capacity ? length : capacity - 1;
  std::memcpy(dest, src, copied);
  dest[copied] = '\0';
  if (length < capacity) return true;
  Logger::getInstance()->logError(
      kNativeUtilsTag, "Failed to Copy SrcStr to DestStr, error: destination buffer is small");
  return false;
}
