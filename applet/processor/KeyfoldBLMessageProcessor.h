#pragma once
// KeyfoldBLMessageProcessor: the one message processor of the library, the
// object that GetMessageManager returns and the host's messages reach.
//
// It registers the seven commands of the sign-in applet, keeps the open
// sign-in sessions by session ID, guarded by its recursive lock, and answers
// each command with a reply text (a `result` document or a static text). The
// map holds the only reference the processor keeps to a session; dropping an
// entry (finalize, a repeated initialize, the destructor,
// DeleteSignInSessionForGUID) never releases the session in it.
//
// Threads: GetInstance may be called from any thread (the object is made once,
// on first use, and lives until the process ends). The handlers run on the
// host's calling thread and hold sessionLock from the lookup until they are
// done with the session, its operation (which may send messages through the
// host and so re-enter a handler on the same thread) included. The map
// operations take no lock: their callers hold sessionLock. The lock is
// initialised once, when the processor is made, and never destroyed, so a
// message that arrives before the first initialize or after finalize still
// finds a usable lock (and no session).

#include <map>
#include <string>

#include "applet/messaging/PlatformLock.h"
#include "applet/messaging/ProcessMessageManager.h"
#include "applet/session/SignInSession.h"

class KeyfoldBLMessageProcessor : public ProcessMessageManager {
 public:
  static KeyfoldBLMessageProcessor* GetInstance();

  ~KeyfoldBLMessageProcessor() override;

  // The base initialize, then the lock (once per process), the seven
  // commands, and an empty session map. 1, or 0 when the base fails.
  int initialize(const std::string& startup, const InitializationStructure* init) override;
  // Empties the session map without releasing the sessions; the lock stays. 1.
  int finalize(const std::string& text) override;

  // The command handlers; each takes the command's XML payload.
  // `result` with `status`, and `sessionID` when a session was opened.
  ProcessMessageOutput OpenSession(const std::string& xml);
  // `result` with `status`: 1 bad payload, 17 unknown ID, else the session's.
  ProcessMessageOutput SignOutUser(const std::string& xml);
  ProcessMessageOutput FetchUserCredentials(const std::string& xml);
  // "success", or "Failure" for a payload without a session ID.
  ProcessMessageOutput AuthenticateQLTUserAsync(const std::string& xml);
  // "success", or "Failure" for a payload that does not parse.
  ProcessMessageOutput AuthorizeQLTUser(const std::string& xml);
  // `result` with `status`: 0 closed, 1, 17, or 19 while the session is busy.
  ProcessMessageOutput CloseSession(const std::string& xml);
  // "Success".
  ProcessMessageOutput SigningOut(const std::string& xml);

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

  // The lock every command that touches the sessions holds; whoever also
  // takes the applet's state lock takes this one first.
  PlatformLock& GetSessionLock() { return sessionLock; }

 private:
  class OperationScope;

  KeyfoldBLMessageProcessor();
  // Puts the seven commands into the command map, in their order.
  void RegisterCommands();
  // Under sessionLock: calls `operation` with the session stored under
  // `sessionID`, which counts as inside one of its own operations meanwhile
  // (so it is not released). False, calling nothing, when no session is
  // stored under the ID.
  template <typename Operation>
  bool RunInSession(const std::string& sessionID, Operation operation);

  std::map<std::string, SignInSessionNS::SignInSession*> sessions;
  PlatformLock sessionLock;
  // The session that "SigningOut" would hand its payload to; nothing sets it.
  SignInSessionNS::SignInSession* activeSession = nullptr;
  // Sessions inside one of their own operations, with their depth (written
  // under sessionLock): such a session is not released until it returns.
  std::map<const SignInSessionNS::SignInSession*, int> sessionsInOperation;
};
