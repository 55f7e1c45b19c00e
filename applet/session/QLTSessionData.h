#pragma once
// QLTSessionData: the session data of the QLT server sign-in session: the
// caller's identity and, once the session fetched stored credentials, the
// server user's identifier and the server URL.
//
// Lifetime and threads as SessionData.

#include <string>

#include "applet/session/SessionData.h"

namespace QLTSignInSessionDataNS {

class QLTSessionData : public SignInSessionDataNS::SessionData {
 public:
  // The caller's identity from `xml`; userGUID and qltURL empty.
  explicit QLTSessionData(const std::string& xml);

  // A new object on the heap, made from `xml`.
  static QLTSessionData* GetInstance(const std::string& xml);
  // As SessionData::ReleaseInstance.
  static void ReleaseInstance(QLTSessionData** slot);

  std::string userGUID;
  std::string qltURL;
};

}  // namespace QLTSignInSessionDataNS
