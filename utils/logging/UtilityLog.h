#pragma once
// The utility log chain: how the classes of the utilities library
// (StringUtils, FileUtils, XMLParser, HTTPConnector) write their log lines.
//
// One line goes, in this order, to the operation's or object's own logger (a
// vorb::Logger, when one was given), else to the process-wide C hook
// vorbUtilsLogMessageFnPtr, else to the process-wide logger hook
// vorbUtilsLogger, else nowhere. The chain neither formats nor filters: the
// format and its arguments reach the receiver untouched; any threshold is the
// receiver's business. Logging never changes the outcome of the operation
// that logs.
//
// The hooks are exported data symbols of the library. Only SetLogger writes
// them (the applet does so while it initialises); the library reads and
// writes them atomically, so any thread may log while another sets them. The
// library never owns or frees what they point to.

#include "qltsignin/Export.h"
#include "qltsignin/HostInterface.h"
#include "utils/locks/AtomicWord.h"
#include "utils/logging/VorbLogger.h"

extern "C" {
// The host's log callback, or null.
VORB_EXPORT extern LogMessageFnPtr vorbUtilsLogMessageFnPtr;
// A vorb::Logger, or null.
VORB_EXPORT extern void* vorbUtilsLogger;
}

namespace VORBUtils {

// Stores both hooks unconditionally (null clears one); true.
bool SetLogger(void* logFunction, void* logger);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// One line through the utility log chain: ownLogger (a vorb::Logger* or null)
// first, else the C hook vorbUtilsLogMessageFnPtr with
// (level, "VORBUtils", className, "", "", format, args...), else
// vorbUtilsLogger->log((vorb::Log_Level)level, "", className, format, args...),
// else nothing.
template <typename... Args>
void UtilityLog(void* ownLogger, int level, const char* className, const char* format,
                Args... args) {
  if (ownLogger != nullptr) {
    static_cast<vorb::Logger*>(ownLogger)->log(static_cast<vorb::Log_Level>(level), "", className,
                                               format, args...);
    return;
  }
  if (LogMessageFnPtr hook = LoadAtomically(vorbUtilsLogMessageFnPtr)) {
    hook(level, "VORBUtils", className, "", "", format, args...);
    return;
  }
  if (void* logger = LoadAtomically(vorbUtilsLogger)) {
    static_cast<vorb::Logger*>(logger)->log(static_cast<vorb::Log_Level>(level), "", className,
                                            format, args...);
  }
}

#pragma GCC diagnostic pop

}  // namespace VORBUtils
