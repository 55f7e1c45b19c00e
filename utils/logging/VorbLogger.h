#pragma once
// vorb::Logger: a logger object. It carries the context of the lines it writes
// (session id, domain, sub-domain, component) and the identifier of the
// targets it writes to, and hands every line to vorb::LoggingCore as one
// record stamped "now". vorb::AbstractLogger is its empty base.
//
// The variadic operations gather their arguments and pass them to the virtual
// logit, so a derived logger that replaces logit receives them all; the
// component operations (logTrace .. logFatal) go to the core directly. An
// operation whose required text is null logs nothing.
//
// Threads: the logging operations may run on any thread; the setters must
// not run while another thread logs through the same object. The object is
// destroyed through its own type (there is no virtual destructor).

#include <cstdarg>
#include <string>

#include "utils/logging/LogLevel.h"

#define VORB_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))

namespace vorb {

class LoggingCore;

class AbstractLogger {};

class Logger : public AbstractLogger {
 public:
  // Each non-null text is copied into its field; null leaves the field empty.
  Logger(const char* targetIdentifier, const char* sessionId, const char* domain,
         const char* subDomain, const char* component);
  explicit Logger(const char* targetIdentifier);

  // Levels 10, 20, 30; the logger's component; empty texts a and b.
  virtual void trace(const char* format, ...) VORB_PRINTF_FORMAT(2, 3);
  virtual void debug(const char* format, ...) VORB_PRINTF_FORMAT(2, 3);
  virtual void info(const char* format, ...) VORB_PRINTF_FORMAT(2, 3);
  // Levels 40, 50, 60; code (or "" when null) as text a.
  virtual void warn(const char* code, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  virtual void error(const char* code, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  virtual void fatal(const char* code, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  // The given level; a and b (or "" when null) as texts a and b. The utility
  // classes call log(level, "", className, format, ...).
  virtual void log(Log_Level level, const char* a, const char* b, const char* format, ...)
      VORB_PRINTF_FORMAT(5, 6);
  // One record with the logger's context and component.
  virtual void logit(Log_Level level, const char* a, const char* b, const char* format,
                     va_list arguments);
  // The given component; nothing when it is null.
  virtual void logTrace(const char* component, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  virtual void logDebug(const char* component, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  virtual void logInfo(const char* component, const char* format, ...) VORB_PRINTF_FORMAT(3, 4);
  // The given component and code (text a); nothing when either is null.
  virtual void logWarn(const char* component, const char* code, const char* format, ...)
      VORB_PRINTF_FORMAT(4, 5);
  virtual void logError(const char* component, const char* code, const char* format, ...)
      VORB_PRINTF_FORMAT(4, 5);
  virtual void logFatal(const char* component, const char* code, const char* format, ...)
      VORB_PRINTF_FORMAT(4, 5);

  // One record with the logger's session id, domain and sub-domain and the
  // given component, a, b, format and arguments, stamped now.
  void _sendToRegisteredTarget(Log_Level level, const char* a, const char* b, const char* component,
                               const char* format, va_list arguments);

  // False for null (the field is unchanged).
  bool setTargetIdentifier(const char* text);
  bool setSessionId(const char* text);
  bool setDomain(const char* text);
  bool setSubDomain(const char* text);
  bool setComponent(const char* text);

  const std::string& getTargetIdentifier() const { return targetIdentifier; }
  const std::string& getSessionId() const { return sessionId; }
  const std::string& getDomain() const { return domain; }
  const std::string& getSubDomain() const { return subDomain; }
  const std::string& getComponent() const { return component; }

 protected:
  // The core; passes one record under targetIdentifier, stamped now.
  void send(Log_Level level, const char* componentText, const char* a, const char* b,
            const char* format, va_list arguments);

  LoggingCore* core;
  std::string sessionId;
  std::string domain;
  std::string subDomain;
  std::string component;
  std::string targetIdentifier;
};

}  // namespace vorb
