#include "utils/logging/LogTargetBase.h"

#include <sys/stat.h>

#include "platform/files/FileEntries.h"
#include "platform/users/Users.h"
#include "utils/logging/LoggingSupport.h"

namespace vorb {
namespace {

constexpr const char* kDefaultFileName = "VORB.log";
constexpr const char* kDefaultSeparator = " | ";

// Hands a folder of the log tree to the console user and opens it to everyone
// (the folder is shared between users). Works on the folder's own descriptor,
// so a link planted in its place is never followed.
void ShareFolder(const std::string& path, const platform::UserAccount& owner) {
  // A failure is ignored: the folder stays usable by its present owner.
  static_cast<void>(platform::SetFolderOwner(path, owner.uid, owner.gid));
  static_cast<void>(platform::SetFolderMode(path, 0777));
}

// The level that the marker files in the user's log folder make of `level`
// for a log file called `name`.
Log_Level LevelFromMarkers(Log_Level level, const std::string& name) {
  std::string logs;
  if (!getTempPath(logs)) return level;
  std::string marker = name;
  if (!changeFileExtension(marker, "trace")) return level;
  std::string path = logs;
  appendPath(path, marker);
  if (fileExistsAtPath(path)) return TRACE;
  // The first marker found ends the search. With VORB.debug present, INFO becomes DEBUG and TRACE
  // stays TRACE, and rnq.trace is not looked for.
  std::string debugPath = path;
  if (changeFileExtension(debugPath, "debug") && fileExistsAtPath(debugPath))
    return level > DEBUG ? DEBUG : level;
  if (!removeLastPathComponent(path) || !appendPath(path, "rnq.trace")) return level;
  if (fileExistsAtPath(path)) return TRACE;
  if (!removeLastPathComponent(path) || !appendPath(path, "rnq.debug")) return level;
  if (fileExistsAtPath(path) && level > DEBUG) return DEBUG;
  return level;
}

}  // namespace

LogTargetBase::LogTargetBase() {
  // The file name must be set before setLogLevel, which derives the marker names from it.
  setTexts(nullptr);
  enabled = true;
  setLogLevel(INFO);
  refCount = 0;
  registered = false;
}

LogTargetBase::LogTargetBase(const char* identifierText) {
  setTexts(identifierText);
  enabled = true;
  setLogLevel(INFO);
  refCount = 0;
  registered = false;
}

LogTargetBase::~LogTargetBase() {
  std::lock_guard<std::mutex> guard(refCountMutex);
  refCount = 0;
}

void LogTargetBase::setTexts(const char* identifierText) {
  identifier = identifierText != nullptr ? identifierText : "";
  separator = kDefaultSeparator;
  fileName = kDefaultFileName;
  filePath.clear();
}

void LogTargetBase::setDefaultValues() {
  setTexts(nullptr);
  stream.close();
  enabled = true;
  setLogLevel(INFO);
  {
    std::lock_guard<std::mutex> guard(refCountMutex);
    refCount = 0;
  }
  registered = false;
}

bool LogTargetBase::setIdentifier(const char* text) {
  if (text == nullptr) return false;
  identifier = text;
  return true;
}

void LogTargetBase::setLogLevel(Log_Level level) {
  // The markers are read at this call alone; a later setLogFile does not look for those of the new
  // name. Relaxed order is enough because no other data is published through the level.
  logLevel.store(LevelFromMarkers(level, fileName), std::memory_order_relaxed);
}

bool LogTargetBase::setLogFile(const char* newName, const char* folder) {
  bool nameGiven = newName != nullptr && newName[0] != '\0';
  std::string name = nameGiven ? newName : fileName;
  if (folder != nullptr && folder[0] != '\0') {
    filePath = folder;
  } else {
    std::string logs;
    if (!getTempPath(logs)) {
      enabled = false;
      return false;
    }
    filePath = logs + "/Skyloft/SLF";
    // Owner and mode are set only when the folder has just been made; an existing one is left as
    // it is.
    if (!folderExitsAtPath(filePath)) {
      createDirectoryPath(filePath);
      if (auto console = platform::ConsoleUser()) {
        ShareFolder(logs + "/Skyloft", *console);
        ShareFolder(filePath, *console);
      }
    }
  }
  if (nameGiven && !isFileName(name)) {
    enabled = false;
    return false;
  }
  if (!appendPath(filePath, name)) {
    enabled = false;
    return false;
  }
  getFilePathBaseName(filePath, fileName);
  if (registered) {
    enabled = SetStreamHandle(stream);
  } else {
    // An unregistered target only tries the open, on a local stream, so that the member stream
    // stays untouched until registration.
    LogFileStream probe;
    enabled = SetStreamHandle(probe);
  }
  return enabled;
}

void LogTargetBase::writeRecords(const QueuedRecord* records, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const QueuedRecord& r = records[i];
    writeLog(r.level, r.sessionId, r.domain, r.subDomain, r.component, r.a, r.b, r.message, nullptr,
             0);
  }
}

void LogTargetBase::incrementRefCount() {
  std::lock_guard<std::mutex> guard(refCountMutex);
  ++refCount;
}

void LogTargetBase::decrementRefCount() {
  std::lock_guard<std::mutex> guard(refCountMutex);
  --refCount;
}

int LogTargetBase::getRefCount() const {
  std::lock_guard<std::mutex> guard(refCountMutex);
  return refCount;
}

}  // namespace vorb
