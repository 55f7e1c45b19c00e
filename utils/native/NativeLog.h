#pragma once
// The component under which the native layer writes to the host-style log:
// every failure of a `util` function is one line through
// Logger::getInstance() with this tag.

#include <string>

#include "platform/system/ErrorText.h"
#include "utils/logging/Logger.h"

inline constexpr char kNativeUtilsTag[] = "Native-Utils";
