#pragma once
// Records the lines of the utility log chain that reach its C hook, formatted,
// for tests of the utility classes. One capture at a time per process: it
// installs the hook on construction and clears both hooks on destruction.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "utils/strings/UtilityLog.h"

namespace vorbtest {

struct UtilityLine {
  int level;
  std::string module;
  std::string component;
  std::string text1;
  std::string text2;
  std::string message;
};

class UtilityLogCapture {
 public:
  UtilityLogCapture() {
    Lines().clear();
    VORBUtils::SetLogger(reinterpret_cast<void*>(&Record), nullptr);
  }
  ~UtilityLogCapture() { VORBUtils::SetLogger(nullptr, nullptr); }
  UtilityLogCapture(const UtilityLogCapture&) = delete;
  UtilityLogCapture& operator=(const UtilityLogCapture&) = delete;

  const std::vector<UtilityLine>& lines() const { return Lines(); }

 private:
  static std::vector<UtilityLine>& Lines() {
    static std::vector<UtilityLine> lines;
    return lines;
  }

  static int Record(int level, const char* module, const char* component, const char* text1, const char* text2,
                    const char* format, ...) {
    char buffer[8192];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    Lines().push_back({level, module ? module : "", component ? component : "", text1 ? text1 : "",
                       text2 ? text2 : "", buffer});
    return 0;
  }
};

}  // namespace vorbtest
