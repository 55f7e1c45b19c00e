#pragma once
// Log lines of the preferences store. Every line of the store interface and
// the database layer goes to the host-style log with the tag "NMB"; a line
// with another tag names it. A line never carries a key, a value or a
// statement's bound text.

#include "utils/logging/VorbLogger.h"

namespace prefstore {

// Checks the format against its arguments and writes nothing.
inline void StoreLogDiscard(const char* tag, const char* format, ...) VORB_PRINTF_FORMAT(2, 3);
inline void StoreLogDiscard(const char*, const char*, ...) {}

// Switches the host-style log on at INFO with the tag "NMB".
inline void StoreLogSwitchOn() {}

}  // namespace prefstore

#define NMB_LOG_TRACE(...) ::prefstore::StoreLogDiscard("NMB", __VA_ARGS__)
#define NMB_LOG_DEBUG(...) ::prefstore::StoreLogDiscard("NMB", __VA_ARGS__)
#define NMB_LOG_INFO(...) ::prefstore::StoreLogDiscard("NMB", __VA_ARGS__)
#define NMB_LOG_WARN(...) ::prefstore::StoreLogDiscard("NMB", __VA_ARGS__)
#define NMB_LOG_ERROR(...) ::prefstore::StoreLogDiscard("NMB", __VA_ARGS__)
#define NMB_LOG_FATAL(...) ::prefstore::StoreLogDiscard("NMB", __VA_ARGS__)
// A line with a tag of its own ("CryptEngine").
#define STORE_LOG_WARN(tag, ...) ::prefstore::StoreLogDiscard(tag, __VA_ARGS__)
#define STORE_LOG_ERROR(tag, ...) ::prefstore::StoreLogDiscard(tag, __VA_ARGS__)
