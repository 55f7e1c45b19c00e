#pragma once
// Records every line that reaches a host-style log callback, formatted, so
// that tests can assert on level, module, component and text.
//
// CaptureLogLine has the boundary type LogMessageFnPtr and can be installed
// wherever a log callback goes. The record is process-wide and guarded by a
// mutex; Lines() returns a copy.

#include <string>
#include <vector>

namespace vorbtest {

struct LogLine {
  int level = 0;
  std::string module;
  std::string component;
  std::string text1;
  std::string text2;
  std::string format;
  std::string message;  // the format filled with its arguments
};

extern "C" int CaptureLogLine(int level, const char* module, const char* component,
                              const char* text1, const char* text2, const char* format, ...);

std::vector<LogLine> CapturedLines();
void ClearCapturedLines();
// Lines whose formatted message contains `part`.
std::vector<LogLine> CapturedLinesContaining(const std::string& part);

}  // namespace vorbtest
