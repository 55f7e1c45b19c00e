#include "utils/native/FileOperations.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/files/FileContent.h"
#include "platform/files/FileEntries.h"
#include "platform/files/FileTree.h"
#include "platform/paths/PathRules.h"
#include "utils/native/DirectoryOperations.h"
#include "utils/native/NativeLog.h"
#include "utils/native/PathExistence.h"
#include "utils/native/UUIDString.h"
#include "utils/strings/Base64.h"

bool utilCreateFileWithData(const void* data, int length, const std::string& path) {
  // A negative length must stop here, since the cast to size_t would turn -1 into the largest
  // size. Null data with length 0 is accepted as empty content.
  if (path.empty() || length < 0 || (data == nullptr && length > 0)) return false;
  return platform::WriteFileAtomically(path, data, static_cast<size_t>(length)) == 0;
}

bool utilDecodeBase64AndCreateFileWithData(const char* data, int length, const std::string& path) {
  std::string bytes;
  // Starts as false so that null data or a length of 0 or less takes the same logged failure as
  // undecodable text.
  bool ok = false;
  if (data != nullptr && length > 0) {
    // Stops at the first NUL, so a length that counts the terminator works: "QUJD" with length 5
    // decodes 4 characters to "ABC". Text without a NUL is read no further than length.
    size_t textLength = strnlen(data, static_cast<size_t>(length));
    Base64Decode(data, data + textLength, std::back_inserter(bytes), ok);
  }
  if (!ok) {
    Logger::getInstance()->logInfo(kNativeUtilsTag, "Failed to decode from base 64.");
    return false;
  }
  return utilCreateFileWithData(bytes.data(), static_cast<int>(bytes.size()), path);
}

bool utilCreateTempFileAtFolderWithBase64Data(const void* data, int length, std::string& folder,
                                              const char* fileName, std::string& outPath) {
  std::string name;
  if (fileName != nullptr && fileName[0] != '\0') {
    name = fileName;
    if (!platform::IsPlainFileName(name)) {
      Logger::getInstance()->logError(kNativeUtilsTag, "Invalid file name for a file in folder %s.",
                                      folder.c_str());
      return false;
    }
  } else {
    utilGetUUIDString(name);
  }
  std::string path = folder + "/" + name;
  if (!utilCreateDirectoryPathWithAttributes(folder.c_str(), kKeepOwnerAndMode, kKeepOwnerAndMode,
                                             0775))
    return false;
  if (!utilDecodeBase64AndCreateFileWithData(static_cast<const char*>(data), length, path))
    return false;
  outPath = path;
  return true;
}

bool utilDeleteFileIfExitsAtPath(const std::string& path, bool) {
  if (!utilFileExitsAtPath(path)) return true;
  int error = platform::RemoveFile(path);
  if (error == 0) return true;
  Logger::getInstance()->logFatal(kNativeUtilsTag,
                                  "Error in utilDeleteFileIfExitsAtPath %s. error %s", path.c_str(),
                                  platform::ErrorText(error).c_str());
  return false;
}

bool utilCopySrcFileToDstFolder(const std::string& src, const std::string& dstFolder, bool) {
  if (!utilFileExitsAtPath(src)) {
    Logger::getInstance()->logFatal(kNativeUtilsTag, "Error Src file (%s) does not exits.",
                                    src.c_str());
    return false;
  }
  if (!utilFolderExitsAtPath(dstFolder)) {
    Logger::getInstance()->logFatal(
        kNativeUtilsTag,
        "Error Failed to copy src file to dst (%s) ... either dst does not exits or not a folder.",
        dstFolder.c_str());
    return false;
  }
  std::string destination =
      platform::AppendingPathComponent(dstFolder, platform::LastPathComponent(src));
  if (!utilDeleteFileIfExitsAtPath(destination)) {
    Logger::getInstance()->logFatal(kNativeUtilsTag, "unable to delete dst file (%s).",
                                    destination.c_str());
    return false;
  }
  int error = platform::CopyFileItem(src, destination);
  if (error == 0) return true;
  Logger::getInstance()->logFatal(
      kNativeUtilsTag, "Error Failed to copy. Error(%s). Src file (%s) to dst file(%s).",
      platform::ErrorText(error).c_str(), src.c_str(), destination.c_str());
  return false;
}

bool utilFlushFileBuffers(const std::string&) { return true; }
