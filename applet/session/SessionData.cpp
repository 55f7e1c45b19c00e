#include "applet/session/SessionData.h"

#include "applet/session/QLTSessionData.h"
#include "utils/xml/XMLParser.h"

namespace SignInSessionDataNS {

SessionData::SessionData(const std::string& xml) { ParseXMLData(xml); }

SessionData::~SessionData() = default;

void SessionData::ParseXMLData(const std::string& xml) {
  VORBUtils::XMLParser parser;
  if (!parser.initWithXMLString(xml)) return;
  parser.stringValueForXQuery("//zelArgs/callerID", callerID);
  parser.stringValueForXQuery("//zelArgs/callerInstanceID", callerInstanceID);
  parser.stringValueForXQuery("//zelArgs/callerType", callerType);
  parser.stringValueForXQuery("//zelArgs/callerVersion", callerVersion);
}

SessionData* SessionData::GetInstance(const SignInSession_Type& type, const std::string& xml) {
  if (type != kQLTSignInSession) return nullptr;
  return QLTSignInSessionDataNS::QLTSessionData::GetInstance(xml);
}

void SessionData::ReleaseInstance(SessionData** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  delete *slot;
  *slot = nullptr;
}

}  // namespace SignInSessionDataNS
