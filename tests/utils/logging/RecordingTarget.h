#pragma once
// A log target for tests: keeps every record it is handed, with the message
// formatted from its own copy of the argument list.

#include <cstdarg>
#include <string>
#include <vector>

#include "utils/logging/LogTargetBase.h"
#include "utils/logging/LoggingSupport.h"

namespace vorbtest {

struct LogRecord {
  vorb::Log_Level level = vorb::NONE;
  // Session id, domain, sub-domain, component, a, b; "(null)" for null.
  std::vector<std::string> texts;
  const char* format = nullptr;
  bool hadArguments = false;
  std::string message;
  unsigned long long timeMs = 0;
  std::string target;
};

class RecordingTarget : public vorb::LogTargetBase {
 public:
  // `journal`, when given, receives the records of several targets in the
  // order they arrive (each tagged with `name`).
  RecordingTarget(const char* identifier, std::string name = "target",
                  std::vector<LogRecord>* journal = nullptr)
      : name_(std::move(name)), journal_(journal) {
    setIdentifier(identifier);
  }

  bool SetStreamHandle(vorb::LogFileStream&) override { return true; }
  bool onRegisterTarget() override {
    ++registerCalls;
    return ready;
  }
  bool onUnregisterTarget() override {
    ++unregisterCalls;
    return unregisterAnswer;
  }
  bool writeLog(vorb::Log_Level level, const char* t1, const char* t2, const char* t3,
                const char* t4, const char* t5, const char* t6, const char* format, va_list* args,
                unsigned long long timeMs) override {
    LogRecord record;
    record.level = level;
    for (const char* text : {t1, t2, t3, t4, t5, t6})
      record.texts.push_back(text != nullptr ? text : "(null)");
    record.format = format;
    record.hadArguments = args != nullptr;
    if (args != nullptr) {
      char buffer[4096] = {0};
      vorb::getLogMessage(buffer, sizeof buffer, format, args);
      record.message = buffer;
    } else if (format != nullptr) {
      record.message = format;
    }
    record.timeMs = timeMs;
    record.target = name_;
    records.push_back(record);
    if (journal_ != nullptr) journal_->push_back(record);
    return true;
  }

  bool ready = true;
  bool unregisterAnswer = true;
  int registerCalls = 0;
  int unregisterCalls = 0;
  std::vector<LogRecord> records;

 private:
  std::string name_;
  std::vector<LogRecord>* journal_;
};

}  // namespace vorbtest
