// Stand-ins for the server session's members other than its stored
// credentials, so that the credential tests can make a session while the
// library does not define the rest of the class. They live in an archive of
// their own, linked after the library: the linker takes this member only for
// symbols still unresolved, so once the library defines the class this file
// is never linked (and may then go).
#include "applet/session/QLTSignInSession.h"

namespace QLTSignInSessionNS {

QLTSignInSession::QLTSignInSession(SignInSessionDataNS::SessionData* data) : SignInSession(data) {}
QLTSignInSession::~QLTSignInSession() = default;

QLTSignInSession* QLTSignInSession::GetInstance(SignInSessionDataNS::SessionData* data) {
  return new QLTSignInSession(data);
}

void QLTSignInSession::ReleaseSession(QLTSignInSession** slot) {
  if (slot != nullptr && *slot != nullptr) delete *slot;
}

bool QLTSignInSession::IsSafeToReleaseRef() { return true; }
int QLTSignInSession::SignOutUser(const std::string&) { return kNotProvided; }
int QLTSignInSession::FetchUserCredentials(const std::string&, std::string&, std::string&) { return kNotProvided; }
int QLTSignInSession::HideViewForExplicitSignOut(const std::string&) { return kNotProvided; }
int QLTSignInSession::AuthenticateQLTUserAsync(const std::string&) { return kNotProvided; }
int QLTSignInSession::AuthorizeQLTUser(const std::string&) { return kNotProvided; }
int QLTSignInSession::AuthorizeQLTUser(const std::string&, const std::string&, const std::string&) { return 4; }
QLTSignInSessionDataNS::QLTSessionData* QLTSignInSession::qltData() const { return nullptr; }

}  // namespace QLTSignInSessionNS
