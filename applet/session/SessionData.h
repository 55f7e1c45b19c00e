#pragma once
// SessionData: who opened a sign-in session, read from the "OpenSession"
// payload, so that the session's status messages can be addressed back.
//
// Objects live on the heap, made by GetInstance and destroyed by
// ReleaseInstance (through the virtual destructor, so a derived kind goes
// with its own fields). Not locked: used on the thread that handles the
// command.

#include <string>

#include "applet/session/SignInSession_Type.h"

namespace SignInSessionDataNS {

class SessionData {
 public:
  // The four fields empty, then ParseXMLData.
  explicit SessionData(const std::string& xml);
  virtual ~SessionData();
  SessionData(const SessionData&) = delete;
  SessionData& operator=(const SessionData&) = delete;

  // Reads callerID, callerInstanceID, callerType and callerVersion from the
  // zelArgs element at any depth of `xml`; a payload that does not parse, or
  // a missing element, leaves the field as it was.
  void ParseXMLData(const std::string& xml);

  // The data kind of the session type (QLTSessionData for 1), or null.
  static SessionData* GetInstance(const SignInSession_Type& type, const std::string& xml);
  // Destroys *slot and sets it to null; a null slot or a slot holding null is
  // ignored.
  static void ReleaseInstance(SessionData** slot);

  std::string callerID;
  std::string callerVersion;
  std::string callerInstanceID;
  std::string callerType;
};

}  // namespace SignInSessionDataNS
