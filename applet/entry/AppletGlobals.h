#pragma once
// The applet's process-wide globals, exported under these names: the host's
// log callback, the module text, and the process-wide message manager. Also
// AppletLog, through which every log line of the applet goes.
//
// kLogMessageFnPtr is written only by `initialize`, before commands arrive,
// and read without a lock. GetMessageManager may be called from any thread;
// the manager is made on first use and lives until the process ends.

#include "qltsignin/Export.h"
#include "qltsignin/HostInterface.h"

class ProcessMessageManager;

extern "C" {
// The host's log callback; null until initialize stores it.
VORB_EXPORT extern LogMessageFnPtr kLogMessageFnPtr;
// "QLTSignIn".
VORB_EXPORT extern const char* const kModuleName;
// The process-wide processor (KeyfoldBLMessageProcessor::GetInstance).
VORB_EXPORT ProcessMessageManager* GetMessageManager();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// One line through the host's log callback with the module text and two empty
// texts; skipped while no callback is installed. `format` is always a fixed
// text of the library: whatever comes from outside goes into `args`.
template <typename... Args>
void AppletLog(int level, const char* component, const char* format, Args... args) {
  if (LogMessageFnPtr log = kLogMessageFnPtr) {
    log(level, kModuleName, component, "", "", format, args...);
  }
}

#pragma GCC diagnostic pop
