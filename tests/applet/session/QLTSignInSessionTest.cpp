// The server session's operations that no command of the processor reaches,
// called directly: the HTTP step with an empty argument, a session that the
// processor's map does not hold, and the explicit sign-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "applet/entry/AppletGlobals.h"
#include "applet/processor/KeyfoldBLMessageProcessor.h"
#include "applet/session/QLTSessionData.h"
#include "applet/session/QLTSignInSession.h"
#include "utils/logging/UtilityLog.h"

namespace {

using QLTSignInSessionNS::QLTSignInSession;

struct Sent {
  std::string targetType, targetID, sourceInstanceID, message, xmlData;
  bool isAsync = false, enableLog = true;
};
std::vector<Sent> sent;
std::vector<std::string> lines;
// Called with each message from inside the send, as a host that answers
// re-entrantly would.
std::function<void(const Sent&)> onSend;

const char* RecordSend(MessageStruct* message, ReleaseFnPtr* release) {
  *release = nullptr;
  sent.push_back({message->targetType, message->targetID, message->sourceInstanceID,
                  message->message, message->xmlData, message->isAsync != 0,
                  message->enableLog != 0});
  if (onSend) onSend(sent.back());
  return "";
}

int RecordLog(int level, const char*, const char* component, const char*, const char*,
              const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  lines.push_back(std::to_string(level) + " " + component + " " + line);
  return 0;
}

class ServerSessionAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    sent.clear();
    lines.clear();
    InitializationStructure callbacks{0, RecordSend, RecordLog, 0, 0};
    KeyfoldBLMessageProcessor::GetInstance()->initialize(
        "<CommandLineArguments><appletID>app</appletID><appletVersion>2.0</appletVersion>"
        "<appletInstanceID>inst</appletInstanceID></CommandLineArguments>",
        &callbacks);
    kLogMessageFnPtr = RecordLog;
    session = SignInSessionNS::SignInSession::GetInstance(
        kQLTSignInSession,
        "<zelArgs><callerID>caller</callerID><callerVersion>1.0</callerVersion>"
        "<callerInstanceID>c-1</callerInstanceID><callerType>Applet</callerType></zelArgs>");
    ASSERT_NE(session, nullptr);
    server = dynamic_cast<QLTSignInSession*>(session);
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    onSend = nullptr;
    SignInSessionNS::SignInSession::ReleaseInstance(&session);
    KeyfoldBLMessageProcessor::GetInstance()->finalize("");
    kLogMessageFnPtr = nullptr;
    VORBUtils::SetLogger(nullptr, nullptr);
  }

  SignInSessionNS::SignInSession* session = nullptr;
  QLTSignInSession* server = nullptr;
};

TEST(ServerSessionFactory, OnlyTypeOneMakesAServerSession) {
  const std::string payload = "<zelArgs><callerID>c</callerID></zelArgs>";
  for (int type : {0, 2, -1}) {
    EXPECT_EQ(
        SignInSessionNS::SignInSession::GetInstance(static_cast<SignInSession_Type>(type), payload),
        nullptr)
        << type;
  }
  SignInSessionNS::SignInSession* made =
      SignInSessionNS::SignInSession::GetInstance(kQLTSignInSession, "not xml");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsSafeToReleaseRef());
  EXPECT_FALSE(static_cast<QLTSignInSession*>(made)->viewShown);
  EXPECT_FALSE(static_cast<QLTSignInSession*>(made)->fetchPending);
  SignInSessionNS::SignInSession::ReleaseInstance(&made);
  EXPECT_EQ(made, nullptr);
}

TEST_F(ServerSessionAlone, HTTPStepRefusesAnEmptyArgumentWithoutARequest) {
  struct Case {
    const char* user;
    const char* password;
    const char* url;
  };
  for (const Case& c : {Case{"", "pw-1", "http://127.0.0.1:1"},
                        Case{"ann", "", "http://127.0.0.1:1"}, Case{"ann", "pw-1", ""}}) {
    lines.clear();
    EXPECT_EQ(server->AuthorizeQLTUser(c.user, c.password, c.url), 4);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "20 QLTSignIn Authorize QLT user...");
    EXPECT_EQ(lines[1].rfind("50 QLTSignIn AuthorizeQLTUser::", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find("pw-1"), std::string::npos);
  }
  // A URL's user-info never shows.
  lines.clear();
  EXPECT_EQ(server->AuthorizeQLTUser("ann", "", "http://ann:pw-2@127.0.0.1:1/"), 4);
  EXPECT_EQ(lines.back().find("pw-2"), std::string::npos) << lines.back();
}

// Not in the processor's map: its messages carry an empty sessionID. A
// sign-out payload that does not parse gives 13.
TEST_F(ServerSessionAlone, SessionOutsideTheMapSendsAnEmptySessionID) {
  EXPECT_EQ(session->SignOutUser("<zelArgs>"), 13);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, "Keyfold_SignOutStatus");
  EXPECT_NE(sent[0].xmlData.find("<status>13</status>"), std::string::npos);
  EXPECT_NE(sent[0].xmlData.find("<sessionID/>"), std::string::npos) << sent[0].xmlData;
  EXPECT_EQ(sent[0].sourceInstanceID, "1");
  EXPECT_EQ(lines.back(), "20 QLTSignIn SignOut callback....");
  bool logged = false;
  for (const std::string& line : lines)
    logged |= line == "50 QLTSignIn xml could not be initialised =>";
  EXPECT_TRUE(logged);
}

TEST_F(ServerSessionAlone, ExplicitSignOutSendsSignInStatus) {
  KeyfoldBLMessageProcessor::GetInstance()->SetSignInSessionForGUID("S-1", session);
  for (const char* payload : {"not xml", "<zelArgs><sessionID>other</sessionID></zelArgs>"}) {
    sent.clear();
    lines.clear();
    EXPECT_EQ(session->HideViewForExplicitSignOut(payload), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, "Keyfold_SignInStatus");
    EXPECT_EQ(sent[0].targetType, "Applet");
    EXPECT_EQ(sent[0].targetID, "caller");
    EXPECT_EQ(sent[0].sourceInstanceID, "inst");
    const std::string expected =
        "<result>\n  <status>0</status>\n  <username/>\n  <password/>\n  "
        "<sessionType>1</sessionType>\n"
        "  <sessionID>S-1</sessionID>\n</result>";
    EXPECT_NE(sent[0].xmlData.find(expected), std::string::npos) << sent[0].xmlData;
    EXPECT_FALSE(server->viewShown);
    EXPECT_EQ(lines, (std::vector<std::string>{"20 QLTSignIn Explicit Signing out",
                                               "20 QLTSignIn Handle Cancel Button"}));
  }
  KeyfoldBLMessageProcessor::GetInstance()->DeleteSignInSessionForGUID("S-1");
}

// A fetch without its URL answers 1 and still posts the asynchronous message,
// with the values it read; the session data keeps them.
TEST_F(ServerSessionAlone, FetchWithoutURLStillPostsTheSelfMessage) {
  std::string user = "untouched", password = "untouched";
  EXPECT_EQ(
      session->FetchUserCredentials(
          "<zelArgs><sessionID>S-9</sessionID><userGUID>G-9</userGUID></zelArgs>", user, password),
      1);
  EXPECT_EQ(user, "untouched");
  EXPECT_EQ(password, "untouched");
  EXPECT_TRUE(server->fetchPending);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, "AuthenticateQLTUserAsync");
  EXPECT_TRUE(sent[0].isAsync);
  EXPECT_EQ(sent[0].targetID, "app");
  EXPECT_NE(sent[0].xmlData.find("<zelArgs>\n  <sessionID>S-9</sessionID>\n  "
                                 "<userGUID>G-9</userGUID>\n  <qltURL/>\n</zelArgs>"),
            std::string::npos)
      << sent[0].xmlData;
  auto* data = static_cast<QLTSignInSessionDataNS::QLTSessionData*>(session->sessionData);
  EXPECT_EQ(data->userGUID, "G-9");
  EXPECT_EQ(data->qltURL, "");

  // Its second step then reports status 1 without a request.
  sent.clear();
  EXPECT_EQ(session->AuthenticateQLTUserAsync(
                "<zelArgs><sessionID>S-9</sessionID><userGUID>G-9</userGUID><qltURL/></zelArgs>"),
            1);
  EXPECT_FALSE(server->fetchPending);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, "Keyfold_FetchUserCredentialStatus");
  EXPECT_FALSE(sent[0].enableLog);
  EXPECT_NE(sent[0].xmlData.find("<status>1</status>\n  <authStatus>-100000</authStatus>"),
            std::string::npos);
}

// The second step run from inside the send of the first (a host delivering
// the message at once) leaves no fetch pending: the flag is set before the send.
TEST_F(ServerSessionAlone, SecondStepDeliveredInsideTheSendLeavesNoFetchPending) {
  onSend = [this](const Sent& message) {
    if (message.message == "AuthenticateQLTUserAsync")
      session->AuthenticateQLTUserAsync(message.xmlData);
  };
  std::string user, password;
  EXPECT_EQ(
      session->FetchUserCredentials(
          "<zelArgs><sessionID>S-7</sessionID><userGUID>G-7</userGUID></zelArgs>", user, password),
      1);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message, "AuthenticateQLTUserAsync");
  EXPECT_EQ(sent[1].message, "Keyfold_FetchUserCredentialStatus");
  EXPECT_FALSE(server->fetchPending);
}

// Each unreadable payload or missing element of the two fetch steps: status 1,
// its own ERROR line, and the message is sent all the same.
TEST_F(ServerSessionAlone, FetchStepsNameWhatIsMissing) {
  struct Case {
    bool secondStep;
    const char* payload;
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {false, "<zelArgs>", "FetchUserCredentials::XML INIT FAILED..inXMLData=>",
       "AuthenticateQLTUserAsync"},
      {false, "<zelArgs><userGUID>G</userGUID><sessionID>S</sessionID></zelArgs>",
       "FetchUserCredentials::QLT URL could not be retrieved", "AuthenticateQLTUserAsync"},
      {false, "<zelArgs><qltURL>http://qlt.invalid</qltURL><sessionID>S</sessionID></zelArgs>",
       "FetchUserCredentials::PGUID could not be retrieved", "AuthenticateQLTUserAsync"},
      {false, "<zelArgs><qltURL>http://qlt.invalid</qltURL><userGUID>G</userGUID></zelArgs>",
       "FetchUserCredentials::session could not be retrieved", "AuthenticateQLTUserAsync"},
      {true, "<zelArgs>", "AuthenticateQLTUserAsync::XML INIT FAILED..inXMLData=>",
       "Keyfold_FetchUserCredentialStatus"},
      {true, "<zelArgs><userGUID>G</userGUID></zelArgs>",
       "AuthenticateQLTUserAsync::QLT URL could not be retrieved",
       "Keyfold_FetchUserCredentialStatus"},
      {true, "<zelArgs><qltURL>http://qlt.invalid</qltURL></zelArgs>",
       "AuthenticateQLTUserAsync::QLT pguid could not be retrieved",
       "Keyfold_FetchUserCredentialStatus"},
  };
  for (const Case& c : cases) {
    sent.clear();
    lines.clear();
    std::string user, password;
    int status = c.secondStep ? session->AuthenticateQLTUserAsync(c.payload)
                              : session->FetchUserCredentials(c.payload, user, password);
    EXPECT_EQ(status, 1) << c.line;
    if (!c.secondStep) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], "20 QLTSignIn Fetch User Credentials");
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("50 QLTSignIn ") + c.line),
              lines.end())
        << c.line;
    ASSERT_EQ(sent.size(), 1u) << c.line;
    EXPECT_EQ(sent[0].message, c.message);
  }
}

}  // namespace
