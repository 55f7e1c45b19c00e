#include "applet/session/SignInSession.h"

namespace SignInSessionNS {

SignInSession::SignInSession(SignInSessionDataNS::SessionData* data) : sessionData(data) {}

SignInSession::~SignInSession() { sessionData = nullptr; }

int SignInSession::UnusedSessionOperation() { return kNotProvided; }

int SignInSession::PrepareForRelease() { return kNotProvided; }

int SignInSession::SignOutUser(const std::string&) { return kNotProvided; }

int SignInSession::FetchUserCredentials(const std::string&, std::string&, std::string&) {
  return kNotProvided;
}

int SignInSession::HideViewForExplicitSignOut(const std::string&) { return kNotProvided; }

int SignInSession::AuthenticateQLTUserAsync(const std::string&) { return kNotProvided; }

int SignInSession::AuthorizeQLTUser(const std::string&) { return kNotProvided; }

void SignInSession::ReleaseInstance(SignInSession** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  SignInSession* session = *slot;
  session->PrepareForRelease();
  if (session->sessionData != nullptr) {
    SignInSessionDataNS::SessionData* data = session->sessionData;
    SignInSessionDataNS::SessionData::ReleaseInstance(&data);
  }
  delete session;
  *slot = nullptr;
}

}  // namespace SignInSessionNS
