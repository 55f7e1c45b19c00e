#pragma once
// vorb::LogTargetBase: the abstract log target that the logging core
// (vorb::LoggingCore) hands records to. It holds what every target has: the
// identifier the core files it under, the field separator, the log file's name
// and path, the threshold level with its level marker files, the open file,
// and the registration count the core keeps.
//
// Level markers: setLogLevel looks in the user's log folder
// (<home>/Library/Logs) for, in this order, the file's own name with the
// extension "trace", the same with "debug", "rnq.trace" and "rnq.debug"; the
// first one present decides. A trace marker gives TRACE; a debug marker gives
// DEBUG to a requested level above DEBUG.
//
// Threads: the owner configures the target (setLogLevel before registration,
// setLogFile) and registers and unregisters it; writeLog may then run on any
// thread. The level may also be changed while records are written. The
// registration count is kept under its own mutex.

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

#include "utils/logging/LogFileStream.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/QueuedRecord.h"

namespace vorb {

class LogTargetBase {
 public:
  LogTargetBase();
  explicit LogTargetBase(const char* identifier);
  LogTargetBase(const LogTargetBase&) = delete;
  LogTargetBase& operator=(const LogTargetBase&) = delete;

  // Opens filePath on s for appending (created with mode 0666 when absent).
  virtual bool SetStreamHandle(LogFileStream& s) = 0;
  virtual ~LogTargetBase();
  // The target is ready to write (its file could be opened).
  virtual bool onRegisterTarget() = 0;
  // The target has closed down.
  virtual bool onUnregisterTarget() = 0;
  // One record: the texts in the order session id, domain, sub-domain,
  // component, a, b (any may be null); `args` null means that format is the
  // finished message; timeMs is milliseconds since the epoch, 0 for now. The
  // callee makes its own copy of *args and leaves the caller's list as it was.
  virtual bool writeLog(Log_Level level, const char* sessionId, const char* domain,
                        const char* subDomain, const char* component, const char* a, const char* b,
                        const char* format, va_list* args, unsigned long long timeMs) = 0;
  // Several finished records at once, stamped now, in their order. By
  // default each goes to writeLog; a file target writes them together.
  virtual void writeRecords(const QueuedRecord* records, size_t count);

  // The defaults of construction: separator " | ", name "VORB.log", no path,
  // level INFO lowered by the markers, no file, enabled, not registered.
  void setDefaultValues();

  bool setIdentifier(const char* text);
  const std::string& getIdentifier() const { return identifier; }

  Log_Level getLogLevel() const { return logLevel.load(std::memory_order_relaxed); }
  // level, lowered by the level marker files of the current file name.
  void setLogLevel(Log_Level level);

  // Sets the file: fileName (null or "" keeps the current name) in folder
  // (null or "" is the default folder <user's log folder>/Skyloft/SLF, made
  // when missing). Creates the file when it is absent; a registered target
  // continues in the new file. False, and the target disabled, when the name
  // has a folder part, the log folder is unknown or the file cannot be
  // opened.
  bool setLogFile(const char* fileName, const char* folder);

  void incrementRefCount();
  void decrementRefCount();
  int getRefCount() const;

 protected:
  std::string identifier;
  std::string separator;
  std::string fileName;
  std::string filePath;
  std::atomic<Log_Level> logLevel{INFO};
  LogFileStream stream;
  bool enabled = true;
  bool registered = false;

 private:
  void setTexts(const char* identifierText);

  int refCount = 0;
  mutable std::mutex refCountMutex;
};

}  // namespace vorb
