/*
 * Formats each log call into a LogLine and appends it to one process-wide list that tests read
 * back. The list and its mutex are function-local statics, so they exist from their first use,
 * even if logging begins during static initialisation. Readers get copies and can go through them
 * without holding the lock.
 */
#include "tests/support/LogCapture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vorbtest {

namespace {

std::mutex& LinesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<LogLine>& Lines() {
  static std::vector<LogLine> lines;
  return lines;
}

std::string OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

extern "C" int CaptureLogLine(int level, const char* module, const char* component,
                              const char* text1, const char* text2, const char* format, ...) {
  LogLine line;
  line.level = level;
  line.module = OrEmpty(module);
  line.component = OrEmpty(component);
  line.text1 = OrEmpty(text1);
  line.text2 = OrEmpty(text2);
  line.format = OrEmpty(format);
  if (format != nullptr) {
    va_list arguments;
    va_start(arguments, format);
    // The argument list is walked twice, once to measure and once to write, and a va_list cannot
    // be reused after vsnprintf has consumed it.
    va_list copy;
    va_copy(copy, arguments);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size > 0) {
      // vsnprintf also writes a terminator: a message of 5 characters needs 6 bytes, and the
      // resize then cuts it back to 5.
      std::string message(static_cast<size_t>(size) + 1, '\0');
      std::vsnprintf(&message[0], message.size(), format, arguments);
      message.resize(static_cast<size_t>(size));
      line.message = message;
    }
    va_end(arguments);
  }
  std::lock_guard<std::mutex> lock(LinesMutex());
  Lines().push_back(line);
  return 0;
}

std::vector<LogLine> CapturedLines() {
  std::lock_guard<std::mutex> lock(LinesMutex());
  return Lines();
}

void ClearCapturedLines() {
  std::lock_guard<std::mutex> lock(LinesMutex());
  Lines().clear();
}

std::vector<LogLine> CapturedLinesContaining(const std::string& part) {
  std::vector<LogLine> found;
  for (const LogLine& line : CapturedLines()) {
    if (line.message.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace vorbtest
