#pragma once
// The applet's process-wide globals, exported under these names: the host's
// log callback, the module text, and the process-wide message manager. Also
// AppletLog, through which every log line of the applet goes.
//
// kLogMessageFnPtr is written by `initialize` and read by every log line; the
// library reads and writes it atomically. GetMessageManager may be called from
// any thread; the manager is made on first use and lives until the process
// ends. AppletStateLock guards what `initialize` and `finalize` write.

#include "applet/messaging/ReadMostlyLock.h"
#include "qltsignin/Export.h"
#include "qltsignin/HostInterface.h"
#include "utils/locks/AtomicWord.h"

class ProcessMessageManager;

extern "C" {
// The host's log callback; null until initialize stores it.
VORB_EXPORT extern LogMessageFnPtr kLogMessageFnPtr;
// "QLTSignIn".
VORB_EXPORT extern const char* const kModuleName;
// The process-wide processor (KeyfoldBLMessageProcessor::GetInstance).
VORB_EXPORT ProcessMessageManager* GetMessageManager();
}

// The lock of the state that `initialize` and `finalize` write (the applet's
// identity, the command maps, the registered managers): a read holds it
// shared, a write exclusive, for that read or write alone, never across a
// call into the host, a handler or the parser. It is not recursive. Readers
// on different threads do not wait for each other. Made on first use; it
// lives as long as the library stays loaded.
ReadMostlyLock& AppletStateLock();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// One line through the host's log callback with the module text and two empty
// texts; skipped while no callback is installed. `format` is always a fixed
// text of the library: whatever comes from outside goes into `args`.
template <typename... Args>
void AppletLog(int level, const char* component, const char* format, Args... args) {
  if (LogMessageFnPtr log = VORBUtils::LoadAtomically(kLogMessageFnPtr)) {
    log(level, kModuleName, component, "", "", format, args...);
  }
}

#pragma GCC diagnostic pop
