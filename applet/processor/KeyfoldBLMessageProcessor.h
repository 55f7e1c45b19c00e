#pragma once
// KeyfoldBLMessageProcessor: the one message processor of the library, the
// object that GetMessageManager returns and the host's messages reach.
//
// It keeps the open sign-in sessions by session ID, guarded by its recursive
// lock. The map holds the only reference the processor keeps to a session;
// dropping an entry (finalize, a repeated initialize, the destructor,
// DeleteSignInSessionForGUID) never releases the session in it.
//
// Threads: GetInstance may be called from any thread (the object is made once,
// on first use, and lives until the process ends). The map operations take no
// lock: their callers hold sessionLock. The lock is initialised once, when the
// processor is made, and never destroyed, so a message that arrives before the
// first initialize or after finalize still finds a usable lock (and no session).

#include <map>
#include <string>

#include "applet/messaging/PlatformLock.h"
#include "applet/messaging/ProcessMessageManager.h"
#include "applet/session/SignInSession.h"

class KeyfoldBLMessageProcessor : public ProcessMessageManager {
 public:
  static KeyfoldBLMessageProcessor* GetInstance();

  ~KeyfoldBLMessageProcessor() override;

  // The base initialize, then the lock (once per process), then an empty
  // session map. 1, or 0 when the base fails.
  int initialize(const std::string& startup, const InitializationStructure* init) override;
  // Empties the session map; the lock stays. 1.
  int finalize(const std::string& text) override;

  // Stores `session` under `sessionID`, replacing an entry of that ID; nothing
  // for a null session.
  void SetSignInSessionForGUID(const std::string& sessionID,
                               SignInSessionNS::SignInSession* session);
  // The session stored under `sessionID`, or null.
  SignInSessionNS::SignInSession* GetSignInSessionForGUID(const std::string& sessionID) const;
  // Forgets the entry; the session is not released.
  void DeleteSignInSessionForGUID(const std::string& sessionID);
  // The ID of the last entry (in ID order) that holds `session`; "" for null
  // or a session that is not stored.
  std::string GetGUIDForSignInSession(const SignInSessionNS::SignInSession* session) const;

 private:
  KeyfoldBLMessageProcessor();

  std::map<std::string, SignInSessionNS::SignInSession*> sessions;
  PlatformLock sessionLock;
};
