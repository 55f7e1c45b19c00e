#pragma once
// Records the lines of the utility log chain that reach its C hook, for tests
// of the utility classes: installs tests/support/LogCapture.h's recorder as
// the hook on construction (with the record emptied) and clears both hooks on
// destruction. One capture at a time per process.

#include <vector>

#include "tests/support/LogCapture.h"
#include "utils/logging/UtilityLog.h"

namespace vorbtest {

class UtilityLogCapture {
 public:
  UtilityLogCapture() {
    ClearCapturedLines();
    VORBUtils::SetLogger(reinterpret_cast<void*>(&CaptureLogLine), nullptr);
  }
  ~UtilityLogCapture() { VORBUtils::SetLogger(nullptr, nullptr); }
  UtilityLogCapture(const UtilityLogCapture&) = delete;
  UtilityLogCapture& operator=(const UtilityLogCapture&) = delete;

  std::vector<LogLine> lines() const { return CapturedLines(); }
};

}  // namespace vorbtest
