#pragma once
// QLTSignInSession: the server sign-in session, the one concrete session kind.
//
// For the caller that opened it, it authorises a user of the QLT server with
// user name and password by one HTTP request (storing the credentials after a
// success: the user record in the preferences store, the password in the
// keychain), fetches a stored user's credentials and authenticates with them
// in two steps joined by an asynchronous message the applet sends to itself,
// deletes stored credentials at sign-out, and reports each outcome to its
// caller as a status message whose payload is a `result` document.
//
// The session keeps no credentials: user names and passwords live only in the
// local variables of one operation and in the status messages (which go to
// the host with logging off). Its data (a QLTSessionData) is released by
// SignInSession::ReleaseInstance, not by the session.
//
// Threads: no lock and no thread of its own. Every operation runs on the
// host's calling thread inside the processor's recursive lock; the HTTP step
// blocks that thread for the whole exchange. The messages it sends go to the
// host synchronously and may come back into processMessage on the same thread.

#include <string>

#include "applet/session/QLTSessionData.h"
#include "applet/session/SignInSession.h"

namespace QLTSignInSessionNS {

// Names of the stored-credential scheme.
extern const std::string kQLTSubDomain;         // "QLTSignIn"
extern const std::string kKeychainService;      // "Zorvan Safe Storage"
extern const std::string kCredentialSeparator;  // "{|}"
extern const std::string kProxySubDomain;       // "ProxyCredentials"
extern const std::string kProxyUserKey;         // "ProxyUsername"
extern const std::string kProxyPasswordKey;     // "ProxyPassword"

class QLTSignInSession : public SignInSessionNS::SignInSession {
 public:
  // A new session on the heap holding `data` (a QLTSessionData).
  static QLTSignInSession* GetInstance(SignInSessionDataNS::SessionData* data);
  // Destroys the session; neither its data is released nor *slot cleared.
  static void ReleaseSession(QLTSignInSession** slot);

  // Always true.
  bool IsSafeToReleaseRef() override;
  // Deletes the stored credentials of the payload's userGUID and sends
  // "Keyfold_SignOutStatus"; the status sent (0, 1, 13 or 27).
  int SignOutUser(const std::string& xml) override;
  // Records userGUID and qltURL in the session data and posts the
  // asynchronous "AuthenticateQLTUserAsync" to the applet itself; 0, or 1 when
  // an element is missing (the message is posted anyway). userName and
  // password are not written.
  int FetchUserCredentials(const std::string& xml, std::string& userName,
                           std::string& password) override;
  // Sends "Keyfold_SignInStatus" (status 0, no credentials); 0.
  int HideViewForExplicitSignOut(const std::string& xml) override;
  // The second step of a fetch: retrieves the stored credentials,
  // authenticates with them and sends "Keyfold_FetchUserCredentialStatus";
  // the status sent.
  int AuthenticateQLTUserAsync(const std::string& xml) override;
  // Authorises the payload's user, stores the credentials on success and
  // sends "Keyfold_QLTAuthorizeStatus"; the status sent.
  int AuthorizeQLTUser(const std::string& xml) override;

  // The HTTP step: one POST to `url`, answering the server's challenge with
  // the user's credentials and a proxy's with the stored proxy credentials.
  // The connector's result code (0 = authorised), or 4 for an empty argument.
  int AuthorizeQLTUser(const std::string& userName, const std::string& password,
                       const std::string& url);

  // The stored credentials of one server user (see the .cpp of their own).
  // 0, 1 (empty userGUID) or 26.
  int StoreUserCredentialsForPGUID(const std::string& userGUID, const std::string& userName,
                                   const std::string& password);
  // 0, 1 or 25; the outputs are written only on success.
  int RetrieveUserCredentialsForPGUID(const std::string& userGUID, std::string& userName,
                                      std::string& password);
  // 0, 1 or 27.
  int DeleteUserCredentialsForPGUID(const std::string& userGUID);

  bool viewShown = false;
  bool fetchPending = false;

 protected:
  explicit QLTSignInSession(SignInSessionDataNS::SessionData* data);
  ~QLTSignInSession() override;

 private:
  QLTSignInSessionDataNS::QLTSessionData* qltData() const;
};

}  // namespace QLTSignInSessionNS
