#include "utils/native/NativeBase64.h"

#include <sys/stat.h>

#include <cstring>
#include <iterator>

#include "platform/files/FileContent.h"
#include "platform/files/FileEntries.h"
#include "platform/text/Utf8.h"
#include "utils/native/NativeLog.h"
#include "utils/strings/Base64.h"

bool utilEncodeDataInBase64(const char* data, int length, std::string& out) {
  if (data == nullptr || length <= 0) {
    Logger::getInstance()->logInfo(kNativeUtilsTag, "Invalid arguments to utilEncodeDataInBase64.");
    return false;
  }
  // strnlen stops at `length` when there is no NUL, so `data` need not be terminated. With length
  // 5, the bytes "ab", NUL, "cd" give size 2; a leading NUL gives 0, and the call still succeeds.
  size_t size = strnlen(data, static_cast<size_t>(length));
  Base64Encode(data, data + size, std::back_inserter(out));
  return true;
}

bool utilDecodeBase64Data(const char* data, int length, std::string& out) {
  if (data == nullptr || length <= 0) {
    Logger::getInstance()->logInfo(kNativeUtilsTag, "Invalid arguments to utilDecodeBase64Data.");
    return false;
  }
  size_t size = strnlen(data, static_cast<size_t>(length));
  // Decoded into a local string and swapped in only on success, since the decoder may have written
  // some bytes before it meets bad text.
  std::string bytes;
  bool ok = false;
  Base64Decode(data, data + size, std::back_inserter(bytes), ok);
  if (!ok) {
    Logger::getInstance()->logInfo(kNativeUtilsTag, "Failed to decode from base 64.");
    return false;
  }
  out.swap(bytes);
  return true;
}

bool utilGetDataFromFileAndEncodeBase64(const std::string& path, std::string& out) {
  if (!platform::TargetStatus(path)) {
    Logger::getInstance()->logFatal(kNativeUtilsTag, "GetDataFromFile. File %s does not exist.",
                                    path.c_str());
    return false;
  }
  std::string content;
  int error = platform::ReadWholeFile(path, content);
  std::string description;
  if (error != 0) {
    description = platform::ErrorText(error);
  } else if (!platform::IsValidUtf8(content)) {
    description = "The content is not valid UTF-8 text";
  }
  if (!description.empty()) {
    Logger::getInstance()->logFatal(kNativeUtilsTag,
                                    "GetDataFromFile. Get String error %s. From file %s",
                                    description.c_str(), path.c_str());
    return false;
  }
  size_t size = strnlen(content.c_str(), content.size());
  Base64Encode(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(size),
               std::back_inserter(out));
  return true;
}
