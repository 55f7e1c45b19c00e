// The seven commands of the processor, through the library's entry points.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "tests/support/SignInHost.h"
#include "tests/support/TestEnv.h"

namespace {

using vorbtest::FieldNames;
using vorbtest::Fields;
using vorbtest::FieldValue;
using vorbtest::ZelArgs;
using Strings = std::vector<std::string>;

class Commands : public vorbtest::SignInHost {
 protected:
  // A reply without a status field gives no value, which differs from every expected code, so a
  // missing status cannot pass for a 0.
  std::optional<std::string> Status(const vorbhost::LibraryReply& reply) {
    return FieldValue(ResultOf(reply), "status");
  }
  // The text must match in full, not just in part, so a line with anything appended to it is not
  // found. Its position in the log does not matter.
  bool HasLine(int level, const std::string& text) {
    for (const vorbhost::LogLine& line : host().logLines()) {
      if (line.level == level && line.message == text && line.module == "QLTSignIn" &&
          line.component == "QLTSignIn")
        return true;
    }
    return false;
  }
};

// These are optionals so that they compare directly with Status(). As the tests below use them: 0
// is done, 1 a missing or unreadable argument, 13 a refused session type, 17 an unknown session
// and 19 a busy one.
const std::optional<std::string> k0("0"), k1("1"), k13("13"), k17("17"), k19("19");

TEST_F(Commands, OpenSessionAnswersStatusAndANewUppercaseSessionID) {
  Fields result =
      ResultOf(host().Process("OpenSession", ZelArgs(vorbtest::OpenSessionArguments())));
  EXPECT_EQ(FieldNames(result), (Strings{"status", "sessionID"}));
  EXPECT_EQ(FieldValue(result, "status"), k0);
  std::string id = FieldValue(result, "sessionID").value_or("");
  ASSERT_EQ(id.size(), 36u);
  for (size_t i = 0; i < id.size(); ++i) {
    char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(c, '-');
    } else {
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << id;
    }
  }
  std::string second = OpenSession();
  EXPECT_NE(second, id);
  // Both are usable.
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))), k0);
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", second}}))), k0);
}

TEST_F(Commands, OpenSessionRefusals) {
  struct Case {
    const char* name;
    std::string payload;
    std::optional<std::string> status;
  };
  // Each case starts from a complete set of arguments and spoils one thing, so the status can be
  // put down to that one field.
  auto without = [](const std::string& name) {
    Fields fields;
    for (const auto& field : vorbtest::OpenSessionArguments())
      if (field.first != name) fields.push_back(field);
    return ZelArgs(fields);
  };
  auto with = [](const std::string& name, const std::string& value) {
    Fields fields = vorbtest::OpenSessionArguments();
    for (auto& field : fields)
      if (field.first == name) field.second = value;
    return ZelArgs(fields);
  };
  // A session type that is present but not accepted gives 13, whether it is a number or not. A
  // missing or empty field gives 1, as does a payload that cannot be parsed.
  const Case cases[] = {
      {"type 2", with("sessionType", "2"), k13},
      {"type abc", with("sessionType", "abc"), k13},
      {"type 0", with("sessionType", "0"), k13},
      {"no sessionType", without("sessionType"), k1},
      {"no callerID", without("callerID"), k1},
      {"no callerVersion", without("callerVersion"), k1},
      {"no callerInstanceID", without("callerInstanceID"), k1},
      {"no callerType", without("callerType"), k1},
      {"empty callerType", with("callerType", ""), k1},
      {"not XML", "<zelArgs><sessionType>1", k1},
  };
  for (const Case& c : cases) {
    Fields result = ResultOf(host().Process("OpenSession", c.payload));
    // A refusal carries the status alone; an extra sessionID field would fail here.
    EXPECT_EQ(FieldNames(result), (Strings{"status"})) << c.name;
    EXPECT_EQ(FieldValue(result, "status"), c.status) << c.name;
  }
  EXPECT_TRUE(host().messages().empty());
}

TEST_F(Commands, UnknownSessionIDs) {
  const std::string unknown = ZelArgs(
      {{"sessionID", "NO-SUCH-SESSION"}, {"userGUID", "G"}, {"qltURL", "http://qlt.invalid"}});
  for (const char* name : {"SignOutUser", "FetchUserCredentials", "CloseSession"}) {
    EXPECT_EQ(Status(host().Process(name, unknown)), k17) << name;
  }
  for (const char* name : {"AuthorizeQLTUser", "AuthenticateQLTUserAsync"}) {
    vorbhost::LibraryReply reply = host().Process(name, unknown);
    EXPECT_EQ(reply.text, "success") << name;
    EXPECT_FALSE(reply.withRelease) << name;
  }
  // No sessionID anywhere: the authorisation finds the empty ID, no session.
  EXPECT_EQ(host().Process("AuthorizeQLTUser", "<zelArgs><userGUID>G</userGUID></zelArgs>").text,
            "success");
  EXPECT_TRUE(host().messages().empty());
}

TEST_F(Commands, MissingOrUnreadableArguments) {
  for (const char* name : {"SignOutUser", "FetchUserCredentials", "CloseSession"}) {
    EXPECT_EQ(Status(host().Process(name, "<zelArgs/>")), k1) << name;
    // An empty ID counts as a missing argument and gives 1, not the 17 of an unknown session.
    EXPECT_EQ(Status(host().Process(name, ZelArgs({{"sessionID", ""}}))), k1) << name;
    EXPECT_EQ(Status(host().Process(name, "not xml")), k1) << name;
  }
  struct Case {
    const char* name;
    const char* payload;
    const char* line;
  };
  // The bare "&" and the missing end tag make the first two payloads unreadable, and their
  // password doubles as a marker to search the log for. In the last two the XML is sound but there
  // is no usable session ID.
  const Case failures[] = {
      {"AuthorizeQLTUser", "<zelArgs><password>p&ss</password>",
       "AuthorizeQLTUser::XML INIT FAILED..inXMLData=>"},
      {"AuthenticateQLTUserAsync", "<zelArgs><password>p&ss</password>",
       "AuthenticateQLTUserAsync::XML INIT FAILED..inXMLData=>"},
      {"AuthenticateQLTUserAsync", "<zelArgs><userGUID>G</userGUID></zelArgs>",
       "AuthenticateQLTUserAsync::session could not be retrieved"},
      {"AuthenticateQLTUserAsync", "<zelArgs><sessionID></sessionID></zelArgs>",
       "AuthenticateQLTUserAsync::session could not be retrieved"},
  };
  for (const Case& c : failures) {
    // Lines from an earlier case could otherwise satisfy the search for this one.
    host().ClearRecords();
    vorbhost::LibraryReply reply = host().Process(c.name, c.payload);
    EXPECT_EQ(reply.text, "Failure") << c.name << " " << c.payload;
    // The expected line ends at "=>" and has to match exactly, so the payload may not follow it.
    // The next check extends that to the whole log.
    EXPECT_TRUE(HasLine(50, c.line)) << c.line << "\n" << AllLogText();
    EXPECT_EQ(AllLogText().find("p&ss"), std::string::npos);
  }
  EXPECT_TRUE(host().messages().empty());
}

TEST_F(Commands, CloseSessionClosesOnce) {
  std::string id = OpenSession();
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))), k0);
  // Closing removes the ID, so a second close and a sign-out both get the answer for a session
  // that does not exist.
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))), k17);
  EXPECT_EQ(Status(host().Process("SignOutUser", ZelArgs({{"sessionID", id}}))), k17);
}

// A "CloseSession" that the host delivers from inside the session's own
// status message finds the session busy: 19, and the session stays usable.
TEST_F(Commands, CloseSessionDuringTheSessionsOwnOperationAnswers19) {
  std::string id = OpenSession();
  std::optional<std::string> nested;
  host().SetSendHook([&](const vorbhost::SentMessage& message) {
    // Other messages pass by, and once a nested answer is stored the hook does nothing more, so
    // the close is tried a single time.
    if (message.message != "Keyfold_SignOutStatus" || nested) return;
    nested = Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}})));
  });
  // Without a userGUID the sign-out answers 1, but it still sends its status message. The hook
  // runs during that send, so the nested close happens before this call returns.
  EXPECT_EQ(Status(host().Process("SignOutUser", ZelArgs({{"sessionID", id}}))), k1);
  EXPECT_EQ(nested, k19);
  // The hook refers to this test's local variables and is no longer wanted for the sign-outs that
  // follow.
  host().SetSendHook(nullptr);
  ASSERT_EQ(StatusMessages("Keyfold_SignOutStatus").size(), 1u);
  EXPECT_EQ(FieldValue(FieldsOf(StatusMessages("Keyfold_SignOutStatus")[0]), "sessionID"), id);

  // Still stored and answering.
  EXPECT_EQ(Status(host().Process("SignOutUser", ZelArgs({{"sessionID", id}}))), k1);
  EXPECT_EQ(StatusMessages("Keyfold_SignOutStatus").size(), 2u);
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))), k0);
}

// A session closed between the fetch and the delivery of its second step:
// the step finds no session, answers "success" and reports nothing.
TEST_F(Commands, SecondStepOfAFetchAfterCloseSessionReportsNothing) {
  host().SetDeliveryMode(vorbhost::DeliveryMode::Manual);
  std::string id = OpenSession();
  EXPECT_EQ(Status(host().Process(
                "FetchUserCredentials",
                ZelArgs({{"sessionID", id}, {"userGUID", "G"}, {"qltURL", "http://qlt.invalid"}}))),
            k0);
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))), k0);
  EXPECT_EQ(host().DeliverQueued(), 1u);
  ASSERT_EQ(host().deliveries().size(), 1u);
  EXPECT_EQ(host().deliveries()[0].message.message, "AuthenticateQLTUserAsync");
  EXPECT_EQ(host().deliveries()[0].reply.text, "success");
  EXPECT_TRUE(StatusMessages("Keyfold_FetchUserCredentialStatus").empty());
}

TEST_F(Commands, SignOutStatusMessageIsAddressedToTheCaller) {
  std::string id = OpenSession();
  EXPECT_EQ(Status(host().Process("SignOutUser", ZelArgs({{"sessionID", id}}))), k1);
  EXPECT_EQ(
      Status(host().Process("SignOutUser", "<zelArgs><sessionID>" + id + "</sessionID><zelArgs>")),
      k1);  // not XML: the processor refuses it before the session
  std::vector<vorbhost::SentMessage> sent = StatusMessages("Keyfold_SignOutStatus");
  ASSERT_EQ(sent.size(), 1u);
  const vorbhost::SentMessage& message = sent[0];
  EXPECT_EQ(message.targetType, "Applet");
  EXPECT_EQ(message.targetID, "com.zorvan.TestCaller");
  EXPECT_EQ(message.targetVersion, "1.0");
  EXPECT_EQ(message.targetInstanceID, "caller-1");
  EXPECT_EQ(message.sourceID, host().startup().appletID.value());
  EXPECT_EQ(message.sourceVersion, host().startup().appletVersion.value());
  EXPECT_EQ(message.sourceInstanceID, "1");
  EXPECT_EQ(message.isAsync, 0);
  EXPECT_EQ(message.enableLog, 1);
  Fields fields = FieldsOf(message);
  EXPECT_EQ(fields, (Fields{{"status", "1"}, {"sessionType", "1"}, {"sessionID", id}}));
  EXPECT_TRUE(HasLine(50, "userGUID could not be retrieved =>"));
  EXPECT_TRUE(HasLine(20, "SignOut User...."));
  EXPECT_TRUE(HasLine(20, "SignOut callback...."));
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))), k0);
}

TEST_F(Commands, SigningOutAnswersSuccessWithAnyPayload) {
  // None of these payloads is refused, not even the empty or unreadable one. The comparison is
  // case-sensitive: this command answers "Success", unlike the "success" of the authorisation
  // commands.
  for (const char* payload : {"", "<zelArgs/>", "not xml"}) {
    vorbhost::LibraryReply reply = host().Process("SigningOut", payload);
    EXPECT_EQ(reply.text, "Success");
    EXPECT_FALSE(reply.withRelease);
  }
  // The command must also leave an open session alone, which the 0 from the final close shows.
  std::string id = OpenSession();
  EXPECT_EQ(host().Process("SigningOut", "<zelArgs/>").text, "Success");
  EXPECT_TRUE(host().messages().empty());
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))), k0);
}

// finalize drops the open sessions without releasing them; that is what the
// library does, so the case runs in a child process that ends without a leak
// check.
TEST_F(Commands, SessionsDoNotOutliveFinalize) {
  // Each step returns its own number, so the outcome tells the parent which one failed; 0 means
  // that all of them passed.
  int outcome = vorbtest::RunInChild([this] {
    std::string id = OpenSession();
    if (host().Finalize("bye") != 1) return 1;
    // A command after finalize finds no session.
    if (Status(host().Process("SignOutUser", ZelArgs({{"sessionID", id}}))) != k17) return 2;
    // Starting again must not bring the old session back, so its ID still gives 17, while a newly
    // opened one gets a different ID and closes with 0.
    if (host().Initialize() != 1) return 3;
    if (Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))) != k17) return 4;
    std::string fresh = OpenSession();
    if (fresh.empty() || fresh == id) return 5;
    if (Status(host().Process("CloseSession", ZelArgs({{"sessionID", fresh}}))) != k0) return 6;
    // Failures noted inside the child do not reach the parent's test result, so they are turned
    // into an exit value of their own.
    return ::testing::Test::HasFailure() ? 7 : 0;
  });
  EXPECT_EQ(outcome, 0);
}

}  // namespace
