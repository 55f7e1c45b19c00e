/*
 * Checks how session data is built from an XML payload and how a sign-in session gives up the data
 * it holds. Payload cases go through SessionData::GetInstance, are compared field by field, and
 * are handed back through ReleaseInstance, which also nulls the caller's pointer. The release
 * tests pair a CountedData with a MinimalSession that write to one shared Counts on the test's
 * stack, so the Counts must outlive both objects. The last test calls operations that
 * MinimalSession does not override and expects 4095 from each.
 */
#include <gtest/gtest.h>

#include <string>

#include "applet/session/QLTSessionData.h"
#include "applet/session/SessionData.h"
#include "applet/session/SignInSession.h"

namespace {

using QLTSignInSessionDataNS::QLTSessionData;
using SignInSessionDataNS::SessionData;
using SignInSessionNS::SignInSession;

// An empty string stands for a field the payload did not give, as callerVersion does in the
// "missing version" case.
struct Expected {
  const char* callerID;
  const char* callerVersion;
  const char* callerInstanceID;
  const char* callerType;
};

struct DataCase {
  const char* name;
  const char* payload;
  Expected expected;
};

TEST(SessionData, ReadsCallerIdentityFromPayload) {
  const DataCase cases[] = {
      {"any order",
       "<zelArgs><callerType>Applet</callerType><callerInstanceID>c-1</callerInstanceID>"
       "<sessionType>1</sessionType><callerVersion>2.0</callerVersion>"
       "<callerID>com.zorvan.Caller</callerID></zelArgs>",
       {"com.zorvan.Caller", "2.0", "c-1", "Applet"}},
      {"missing version",
       "<zelArgs><callerID>id</callerID><callerInstanceID>i</callerInstanceID>"
       "<callerType>Applet</callerType></zelArgs>",
       {"id", "", "i", "Applet"}},
      {"nested zelArgs",
       "<command><xmlData><zelArgs><callerID>id</callerID><callerVersion>v</callerVersion>"
       "<callerInstanceID>i</callerInstanceID><callerType>t</callerType></zelArgs></xmlData>"
       "</command>",
       {"id", "v", "i", "t"}},
      {"not xml", "<zelArgs><callerID>id", {"", "", "", ""}},
      {"outside zelArgs", "<other><callerID>id</callerID></other>", {"", "", "", ""}},
  };
  for (const DataCase& data : cases) {
    SCOPED_TRACE(data.name);
    SessionData* made = SessionData::GetInstance(kQLTSignInSession, data.payload);
    // Even a payload that breaks off inside callerID, or that has no zelArgs, must give an object
    // with four empty fields. The assertion ends the test before a null could be dereferenced
    // below.
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<QLTSessionData*>(made), nullptr);
    EXPECT_EQ(made->callerID, data.expected.callerID);
    EXPECT_EQ(made->callerVersion, data.expected.callerVersion);
    EXPECT_EQ(made->callerInstanceID, data.expected.callerInstanceID);
    EXPECT_EQ(made->callerType, data.expected.callerType);
    SessionData::ReleaseInstance(&made);
    EXPECT_EQ(made, nullptr);
  }
}

TEST(SessionData, OnlyTypeOneMakesData) {
  for (int type : {0, 2, -1, 4095}) {
    SCOPED_TRACE(type);
    // The payload is the same one that yields data through QLTSessionData below, so a null here
    // comes from the type alone.
    EXPECT_EQ(SessionData::GetInstance(static_cast<SignInSession_Type>(type), "<zelArgs/>"),
              nullptr);
  }
  QLTSessionData* data = QLTSessionData::GetInstance("<zelArgs/>");
  EXPECT_EQ(data->userGUID, "");
  EXPECT_EQ(data->qltURL, "");
  QLTSessionData::ReleaseInstance(&data);
  EXPECT_EQ(data, nullptr);
  // The pointer is already null here, and the next two calls pass a null address; each must return
  // without releasing anything.
  QLTSessionData::ReleaseInstance(&data);
  QLTSessionData::ReleaseInstance(nullptr);
  SessionData::ReleaseInstance(nullptr);
}

// Session data and a session kind that count what happens to them.
struct Counts {
  int dataDestroyed = 0;
  int prepared = 0;
  int sessionDestroyed = 0;
  bool dataClearedInDestructor = false;
};

class CountedData : public SessionData {
 public:
  explicit CountedData(Counts* counts) : SessionData(""), counts(counts) {}
  // A count of 0 after a release would mean a leak, and a count of 2 a second destructor run.
  ~CountedData() override { counts->dataDestroyed++; }
  Counts* counts;
};

class MinimalSession : public SignInSession {
 public:
  MinimalSession(SessionData* data, Counts* counts) : SignInSession(data), counts(counts) {}
  ~MinimalSession() override { counts->sessionDestroyed++; }
  bool IsSafeToReleaseRef() override { return true; }
  // Counts the call, then hands on to the base class and returns its answer, so the base
  // preparation still takes place.
  int PrepareForRelease() override {
    counts->prepared++;
    return SignInSession::PrepareForRelease();
  }
  Counts* counts;
};

TEST(SignInSession, ReleaseInstancePreparesThenReleasesDataAndSessionOnce) {
  Counts counts;
  // Both objects are on the heap because the release destroys them. The test keeps no pointer to
  // the data, so dataDestroyed can reach 1 only through the session.
  SignInSession* session = new MinimalSession(new CountedData(&counts), &counts);

  SignInSession::ReleaseInstance(&session);

  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(counts.prepared, 1);
  EXPECT_EQ(counts.dataDestroyed, 1);
  EXPECT_EQ(counts.sessionDestroyed, 1);
  SignInSession::ReleaseInstance(&session);
  SignInSession::ReleaseInstance(nullptr);
  EXPECT_EQ(counts.prepared, 1);
  EXPECT_EQ(counts.dataDestroyed, 1);
}

TEST(SignInSession, SessionWithoutDataIsReleased) {
  Counts counts;
  SignInSession* session = new MinimalSession(nullptr, &counts);
  SignInSession::ReleaseInstance(&session);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(counts.sessionDestroyed, 1);
}

TEST(SignInSession, OperationsNotProvidedAnswer4095) {
  Counts counts;
  // This session lives on the stack and must not go to ReleaseInstance, which destroys what it is
  // given.
  MinimalSession session(nullptr, &counts);
  std::string userName = "u";
  std::string password = "p";
  EXPECT_EQ(session.SignOutUser("<zelArgs/>"), 4095);
  EXPECT_EQ(session.FetchUserCredentials("<zelArgs/>", userName, password), 4095);
  EXPECT_EQ(session.HideViewForExplicitSignOut(""), 4095);
  EXPECT_EQ(session.AuthenticateQLTUserAsync(""), 4095);
  EXPECT_EQ(session.AuthorizeQLTUser(""), 4095);
  EXPECT_EQ(session.UnusedSessionOperation(), 4095);
  // An operation that is not provided must also leave its output strings as they were.
  EXPECT_EQ(userName, "u");
  EXPECT_EQ(password, "p");
}

}  // namespace
