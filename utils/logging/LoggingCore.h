#pragma once
// vorb::LoggingCore: the process-wide registry of log targets. Targets are
// filed under their identifier in the order of registration; every record
// logged under an identifier goes to all targets filed under it, unchanged.
//
// The registry does not own the targets: whoever makes a target registers,
// unregisters and deletes it. The one instance is made on first use and lives
// until the process ends.
//
// Threads: log may run on any number of threads at once (each target
// serialises its own writing). registerTarget and unregisterTarget must not
// run while another thread logs or changes the registry; they belong to the
// set-up and tear-down of the loggers.

#include <cstdarg>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "utils/logging/LogLevel.h"
#include "utils/logging/QueuedRecord.h"

namespace vorb {

class LogTargetBase;

class LoggingCore {
 public:
  static LoggingCore* getInstance();

  // Files the target under its identifier once it reports ready
  // (onRegisterTarget, asked at every call). Registering a filed target again
  // changes nothing. False for null or a target that is not ready.
  bool registerTarget(LogTargetBase* target);
  // Takes the target out; when the core held its last registration, the
  // target is told (onUnregisterTarget) and its answer is the result. True
  // when nothing is filed under its identifier; false for null or a target
  // that is not filed there. The target is not deleted.
  bool unregisterTarget(LogTargetBase* target);

  // One record to every target under identifier; timeMs is milliseconds since
  // the epoch, 0 for now. Each target formats from its own copy of arguments.
  void log(const char* identifier, Log_Level level, const char* sessionId, const char* domain,
           const char* subDomain, const char* component, const char* a, const char* b,
           const char* format, va_list arguments, unsigned long long timeMs);
  // The same with no argument list: format is the finished message.
  void log(const char* identifier, Log_Level level, const char* sessionId, const char* domain,
           const char* subDomain, const char* component, const char* a, const char* b,
           const char* format, unsigned long long timeMs);

  // Finished records, in their order, to every target under identifier
  // (LogTargetBase::writeRecords), stamped now.
  void logRecords(const char* identifier, const QueuedRecord* records, size_t count);

  // A five-digit decimal text whose first digit is never 0. rand is seeded
  // with the current second at every call, so calls within one second agree.
  std::string generateSessionId();

 private:
  LoggingCore() = default;
  void dispatch(const char* identifier, Log_Level level, const char* sessionId, const char* domain,
                const char* subDomain, const char* component, const char* a, const char* b,
                const char* format, va_list* arguments, unsigned long long timeMs);

  std::map<std::string, std::vector<LogTargetBase*>, std::less<>> registry;
};

}  // namespace vorb
