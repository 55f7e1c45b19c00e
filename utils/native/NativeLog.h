#pragma once
// The component under which the native layer writes to the host-style log:
// every failure of a `util` function is one line through
// Logger::getInstance() with this tag.

#include <cstring>
#include <string>

#include "utils/logging/Logger.h"

inline constexpr char kNativeUtilsTag[] = "Native-Utils";

// strerror's text for an errno value, safe on any thread.
inline std::string NativeErrorText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}
