/*
 * Creates the QLT session data on the heap and destroys it through a slot, which is then nulled so
 * that releasing twice is harmless.
 */
#include "applet/session/QLTSessionData.h"

namespace QLTSignInSessionDataNS {

QLTSessionData::QLTSessionData(const std::string& xml) : SessionData(xml) {}

QLTSessionData* QLTSessionData::GetInstance(const std::string& xml) {
  return new QLTSessionData(xml);
}

void QLTSessionData::ReleaseInstance(QLTSessionData** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  delete *slot;
  *slot = nullptr;
}

}  // namespace QLTSignInSessionDataNS
