#include "applet/entry/AppletGlobals.h"

#include "applet/processor/KeyfoldBLMessageProcessor.h"

extern "C" {

LogMessageFnPtr kLogMessageFnPtr = nullptr;

const char* const kModuleName = "QLTSignIn";

ProcessMessageManager* GetMessageManager() {
  try {
    return KeyfoldBLMessageProcessor::GetInstance();
  } catch (...) {
    // An exception must not leave this C interface, so a failure to make the manager reaches
    // callers as null.
    return nullptr;
  }
}

}  // extern "C"

ReadMostlyLock& AppletStateLock() {
  static ReadMostlyLock lock;
  return lock;
}
