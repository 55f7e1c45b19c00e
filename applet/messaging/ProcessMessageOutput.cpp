/*
 * Gives a stored reply to the host either as the static pointer itself or as a malloc copy paired
 * with the function that frees it; the receiver owns the text only when *release comes back
 * non-null.
 */
#include "applet/messaging/ProcessMessageOutput.h"

#include <cstdlib>
#include <cstring>

extern "C" bool ReleaseOutputText(const char* text) {
  std::free(const_cast<char*>(text));
  return true;
}

const char* ProcessMessageOutput::GetOutput(ReleaseFnPtr* release) const {
  if (release != nullptr) *release = nullptr;
  if (staticText != nullptr) return staticText;
  if (outputStr.empty() || release == nullptr) return "";
  char* copy = static_cast<char*>(std::malloc(outputStr.size() + 1));
  if (copy == nullptr) return "";
  // The extra byte carries the terminating NUL along.
  std::memcpy(copy, outputStr.c_str(), outputStr.size() + 1);
  *release = ReleaseOutputText;
  return copy;
}

bool ProcessMessageOutput::HasOutputData() const {
  if (staticText != nullptr && staticText[0] != '\0') return true;
  return !outputStr.empty();
}

std::string ProcessMessageOutput::GetOutputStr() const {
  if (staticText != nullptr && staticText[0] != '\0') return staticText;
  return outputStr;
}
