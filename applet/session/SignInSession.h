#pragma once
// SignInSession: the abstract sign-in session that the command processor
// keeps for one calling applet between its "OpenSession" and "CloseSession".
//
// A session kind overrides the operations it provides; the others answer
// kNotProvided. Sessions live on the heap: the factory GetInstance (defined
// with the server session) makes one with its session data, and
// ReleaseInstance releases both. The session does not own its data pointer's
// release (ReleaseInstance does it). Not locked: the processor calls a
// session only while it holds its own lock.

#include <string>

#include "applet/session/SessionData.h"
#include "applet/session/SignInSession_Type.h"

namespace SignInSessionNS {

class SignInSession {
 public:
  // The result of an operation that a session kind does not provide.
  static constexpr int kNotProvided = 0xFFF;

  explicit SignInSession(SignInSessionDataNS::SessionData* data);
  SignInSession(const SignInSession&) = delete;
  SignInSession& operator=(const SignInSession&) = delete;

  // Whether the session may be released now.
  virtual bool IsSafeToReleaseRef() = 0;
  virtual int UnusedSessionOperation();
  // Called by ReleaseInstance before the data and the session go.
  virtual int PrepareForRelease();
  // The command operations take the command's XML payload; their result is
  // the status the processor reports where it reports one.
  virtual int SignOutUser(const std::string& xml);
  virtual int FetchUserCredentials(const std::string& xml, std::string& userName,
                                   std::string& password);
  virtual int HideViewForExplicitSignOut(const std::string& xml);
  virtual int AuthenticateQLTUserAsync(const std::string& xml);
  virtual int AuthorizeQLTUser(const std::string& xml);
  // Clears sessionData without releasing it.
  virtual ~SignInSession();

  // PrepareForRelease, then the session data, then the session; *slot
  // becomes null. A null slot or a slot holding null is ignored.
  static void ReleaseInstance(SignInSession** slot);
  // A new session of `type` made from the "OpenSession" payload, or null.
  static SignInSession* GetInstance(const SignInSession_Type& type, const std::string& xml);

  SignInSessionDataNS::SessionData* sessionData;
};

}  // namespace SignInSessionNS
