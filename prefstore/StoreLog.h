#pragma once
// Log lines of the preferences store. Every line of the store interface and
// the database layer goes to the host-style log with the tag "NMB"; a line
// with another tag names it. A line never carries a key, a value or a
// statement's bound text.

#include "utils/logging/Logger.h"

#define NMB_LOG_TRACE(...) Logger::getInstance()->logTrace("NMB", __VA_ARGS__)
#define NMB_LOG_DEBUG(...) Logger::getInstance()->logDebug("NMB", __VA_ARGS__)
#define NMB_LOG_INFO(...) Logger::getInstance()->logInfo("NMB", __VA_ARGS__)
#define NMB_LOG_WARN(...) Logger::getInstance()->logWarn("NMB", __VA_ARGS__)
#define NMB_LOG_ERROR(...) Logger::getInstance()->logError("NMB", __VA_ARGS__)
#define NMB_LOG_FATAL(...) Logger::getInstance()->logFatal("NMB", __VA_ARGS__)
// A line with a tag of its own ("CryptEngine").
#define STORE_LOG_WARN(tag, ...) Logger::getInstance()->logWarn(tag, __VA_ARGS__)
#define STORE_LOG_ERROR(tag, ...) Logger::getInstance()->logError(tag, __VA_ARGS__)

namespace prefstore {

// Switches the host-style log on at INFO with the tag "NMB".
inline void StoreLogSwitchOn() { Logger::getInstance()->setLogLevel(LOGGER_INFO, "NMB", nullptr); }

}  // namespace prefstore
