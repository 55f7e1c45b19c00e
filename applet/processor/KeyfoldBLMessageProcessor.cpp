#include "applet/processor/KeyfoldBLMessageProcessor.h"

KeyfoldBLMessageProcessor* KeyfoldBLMessageProcessor::GetInstance() {
  static KeyfoldBLMessageProcessor processor;
  return &processor;
}

// The lock is made usable before any thread can reach the processor, so a
// message that arrives while the first initialize runs never meets it half made.
KeyfoldBLMessageProcessor::KeyfoldBLMessageProcessor() { sessionLock.init(); }

KeyfoldBLMessageProcessor::~KeyfoldBLMessageProcessor() { sessions.clear(); }

int KeyfoldBLMessageProcessor::initialize(const std::string& startup,
                                          const InitializationStructure* init) {
  if (ProcessMessageManager::initialize(startup, init) == 0) return 0;
  if (!sessionLock.isInitialized()) sessionLock.init();
  PlatformLock::Guard guard(sessionLock);
  sessions.clear();
  return 1;
}

int KeyfoldBLMessageProcessor::finalize(const std::string&) {
  PlatformLock::Guard guard(sessionLock);
  sessions.clear();
  return 1;
}

void KeyfoldBLMessageProcessor::SetSignInSessionForGUID(const std::string& sessionID,
                                                        SignInSessionNS::SignInSession* session) {
  if (session == nullptr) return;
  sessions[sessionID] = session;
}

SignInSessionNS::SignInSession* KeyfoldBLMessageProcessor::GetSignInSessionForGUID(
    const std::string& sessionID) const {
  auto found = sessions.find(sessionID);
  return found != sessions.end() ? found->second : nullptr;
}

void KeyfoldBLMessageProcessor::DeleteSignInSessionForGUID(const std::string& sessionID) {
  sessions.erase(sessionID);
}

std::string KeyfoldBLMessageProcessor::GetGUIDForSignInSession(
    const SignInSessionNS::SignInSession* session) const {
  std::string sessionID;
  if (session == nullptr) return sessionID;
  for (const auto& entry : sessions) {
    if (entry.second == session) sessionID = entry.first;
  }
  return sessionID;
}
