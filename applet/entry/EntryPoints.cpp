#include "applet/entry/EntryPoints.h"

#include "applet/entry/AppletGlobals.h"
#include "applet/messaging/MessageObject.h"
#include "applet/messaging/ProcessMessageManager.h"
#include "applet/messaging/ProcessMessageOutput.h"
#include "applet/processor/KeyfoldBLMessageProcessor.h"
#include "utils/logging/LogLevel.h"

namespace {

// The processor's session lock, which initialize and finalize hold for their
// whole run, so that they run one at a time and wait for a command in
// progress on another thread. A command holds it while its session sends
// (which reads the state), so it is always taken before the state lock.
PlatformLock& CommandLock() { return KeyfoldBLMessageProcessor::GetInstance()->GetSessionLock(); }

}  // namespace

extern "C" {

int initialize(const char* arguments, const InitializationStructure* init) {
  try {
    if (arguments == nullptr || init == nullptr) return 0;
    PlatformLock::Guard commands(CommandLock());
    VORBUtils::StoreAtomically(kLogMessageFnPtr, init->logMessageFnPtr);
    AppletLog(vorb::INFO, "", "Initialize called: %s", arguments);
    ProcessMessageManager* manager = GetMessageManager();
    return manager != nullptr ? manager->initialize(arguments, init) : 0;
  } catch (...) {
    return 0;
  }
}

const char* processMessage(const MessageStruct* message, ReleaseFnPtr* release) {
  if (release != nullptr) *release = nullptr;
  try {
    if (!MessageObject::IsValidMessageStruct(message)) return "InvalidArguments";
    MessageObject object(*message);
    ProcessMessageOutput output;
    ProcessMessageManager* manager =
        ProcessMessageManager::getInstance(object.targetInstanceID, false);
    if (manager == nullptr) manager = GetMessageManager();
    if (manager == nullptr) return "";
    manager->processMessage(object.message, object.xmlData, output, object);
    return output.GetOutput(release);
  } catch (...) {
    if (release != nullptr) *release = nullptr;
    return "";
  }
}

int finalize(const char* text) {
  try {
    if (text == nullptr) return 0;
    PlatformLock::Guard commands(CommandLock());
    AppletLog(vorb::INFO, "", "Finalize called: %s", text);
    ProcessMessageManager* manager = GetMessageManager();
    return manager != nullptr ? manager->finalize(text) : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
