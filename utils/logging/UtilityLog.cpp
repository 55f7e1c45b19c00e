/*
 * Holds the two hooks that UtilityLog falls back on when no own logger is given, and replaces both
 * by atomic stores.
 */
#include "utils/logging/UtilityLog.h"

extern "C" {
VORB_EXPORT LogMessageFnPtr vorbUtilsLogMessageFnPtr = nullptr;
VORB_EXPORT void* vorbUtilsLogger = nullptr;
}

namespace VORBUtils {

bool SetLogger(void* logFunction, void* logger) {
  StoreAtomically(vorbUtilsLogMessageFnPtr, reinterpret_cast<LogMessageFnPtr>(logFunction));
  StoreAtomically(vorbUtilsLogger, logger);
  return true;
}

}  // namespace VORBUtils
