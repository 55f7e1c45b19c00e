#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/TestHost.h"
#include "tests/support/HostFixture.h"

namespace {

using vorbhost::DeliveryMode;
using vorbhost::HostMessage;
using vorbhost::HostReply;
using vorbhost::LibraryReply;
using vorbhost::SentMessage;
using vorbhost::TestHost;

// Gives each test a host with the fake applet loaded but not initialized. Tests that need an
// unloaded host, or one of their own, use plain TEST instead, since only one TestHost can be
// active in the process.
class FakeAppletHost : public vorbhost::HostFixture {
 protected:
  FakeAppletHost() : HostFixture(FAKE_APPLET_PATH) {}
};

// The fake's "Describe" reply: one name=value line per field it received.
std::map<std::string, std::string> Fields(const std::string& description) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(description);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first equals sign, so a value may contain more of them: "xmlData=<a b='1'/>"
    // gives the name xmlData and the value <a b='1'/>. Lines without one are skipped, and a
    // repeated name keeps its last value.
    size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

}  // namespace

TEST(TestHostLoading, NamesWhatIsMissing) {
  struct Case {
    const char* path;
    const char* error;
  };
  // The partial library exports only initialize, so its error names both of the others.
  // PARTIAL_APPLET_PATH is a string literal that the compiler joins to the text after it.
  const Case cases[] = {
      {"/nonexistent/libnothing.so", "cannot load /nonexistent/libnothing.so: "},
      {PARTIAL_APPLET_PATH, PARTIAL_APPLET_PATH " lacks the entry point processMessage finalize"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that the previous host is gone before this one becomes the
    // active one.
    TestHost host;
    EXPECT_FALSE(host.Load(c.path));
    // Compares only the beginning, because the text after the colon in the first case comes from
    // the system's loader and varies between platforms.
    EXPECT_EQ(host.error().rfind(c.error, 0), 0u) << host.error();
    EXPECT_FALSE(host.loaded());
    EXPECT_EQ(host.Initialize(), 0) << "nothing to call";
    EXPECT_TRUE(host.Process("Echo", "x").isNull);
  }
}

TEST(TestHostLoading, OnlyOneHostIsActiveInAProcess) {
  TestHost first;
  TestHost second;
  // The first host has loaded nothing yet and still blocks the second, so a host becomes active
  // when it is constructed, not when it loads.
  EXPECT_FALSE(second.Load(FAKE_APPLET_PATH));
  EXPECT_EQ(second.error(), "another TestHost is active in this process");
  ASSERT_TRUE(first.Load(FAKE_APPLET_PATH)) << first.error();
  EXPECT_FALSE(first.Load(FAKE_APPLET_PATH));
  EXPECT_EQ(first.error(), "a library is loaded already");
}

TEST(StartupDocument, HoldsTheGivenFieldsEscapedInOrder) {
  vorbhost::StartupArguments arguments;
  arguments.appletID = std::string("com.zorvan.Q&A");
  arguments.appletVersion = std::string("1<2");
  // A field without a value leaves its element out altogether instead of writing an empty one.
  arguments.appletInstanceID = std::nullopt;
  arguments.appletDIR = std::string("/opt/\"x\"/'y'");
  arguments.isHighDPI = std::string("1");
  EXPECT_EQ(vorbhost::BuildStartupDocument(arguments),
            "<CommandLineArguments><appletID>com.zorvan.Q&amp;A</appletID>"
            "<appletVersion>1&lt;2</appletVersion>"
            "<appletDIR>/opt/&quot;x&quot;/&apos;y&apos;</appletDIR>"
            "<isHighDPI>1</isHighDPI></CommandLineArguments>");
}

TEST_F(FakeAppletHost, InitializeHandsOverTheDocumentAndTheLogCallback) {
  EXPECT_EQ(host().Initialize(), 1);
  auto lines = host().logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 30);
  EXPECT_EQ(lines[0].module, "FakeApplet");
  EXPECT_EQ(lines[0].component, "");
  EXPECT_EQ(lines[0].format, "Initialize called: %s");
  EXPECT_EQ(lines[0].message,
            "Initialize called: " + vorbhost::BuildStartupDocument(vorbhost::StartupArguments()));
  // The fake logs from inside initialize, so that call already counts as one level of depth.
  EXPECT_EQ(lines[0].depth, 1);
  EXPECT_TRUE(lines[0].nullTexts.empty());
}

TEST_F(FakeAppletHost, InitializeWithExactlyTheGivenPointers) {
  InitializationStructure init = TestHost::Callbacks();
  EXPECT_EQ(host().InitializeWith(nullptr, &init), 0);
  EXPECT_EQ(host().InitializeWith("<CommandLineArguments/>", nullptr), 0);
  // The fake checks both pointers before it stores the callbacks or logs, so the two refused calls
  // leave no line behind.
  EXPECT_TRUE(host().logLines().empty());
  EXPECT_EQ(host().InitializeWith("<CommandLineArguments/>", &init), 1);
  EXPECT_EQ(host().logLines().size(), 1u);
}

TEST_F(FakeAppletHost, LogLinesAreFormattedAndNullTextsNamed) {
  ASSERT_EQ(host().Initialize(), 1);
  // Removes the line that initialize logged, so that the indexes below start with the lines of the
  // Log command.
  host().ClearRecords();
  host().Process("Log", "list");
  auto lines = host().logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 40);
  EXPECT_EQ(lines[0].module, "FakeApplet");
  EXPECT_EQ(lines[0].component, "Logger");
  EXPECT_EQ(lines[0].text1, "one");
  EXPECT_EQ(lines[0].text2, "two");
  EXPECT_EQ(lines[0].format, "%s has %d items (%.1f%%)");
  EXPECT_EQ(lines[0].message, "list has 3 items (99.5%)");
  EXPECT_EQ(lines[1].level, 20);
  // The fake passes null for these three and an empty string for text2. The host has to keep the
  // two apart, and with a null format it has nothing to format, so the message is empty.
  EXPECT_EQ(lines[1].nullTexts, (std::vector<std::string>{"module", "text1", "format"}));
  EXPECT_TRUE(lines[1].IsNull("format"));
  EXPECT_FALSE(lines[1].IsNull("text2"));
  EXPECT_EQ(lines[1].message, "");
  EXPECT_LT(lines[0].sequence, lines[1].sequence);
}

TEST_F(FakeAppletHost, LogLinesFromAnotherThreadAreRecorded) {
  ASSERT_EQ(host().Initialize(), 1);
  host().ClearRecords();
  host().Process("LogFromThread", "");
  auto lines = host().logLines();
  // The fake joins its thread before it returns, so the line is certain to be recorded by now.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "from another thread");
  EXPECT_EQ(lines[0].depth, 0) << "no call into the library runs on that thread";
}

TEST_F(FakeAppletHost, TheStructureCarriesEveryFieldOfTheMessage) {
  ASSERT_EQ(host().Initialize(), 1);
  struct Case {
    int32_t version;
    std::optional<std::string> requestID;
    const char* seen;
  };
  const Case cases[] = {
      {2, std::nullopt, "<null>"}, {2, "req-7", "req-7"}, {1, "req-7", "<not read>"}};
  for (const Case& c : cases) {
    HostMessage m = host().MessageTo("Describe", "<zelArgs/>");
    m.version = c.version;
    m.requestID = c.requestID;
    m.isAsync = 1;
    m.enableLog = 0;
    m.mainThread = 1;
    m.isMsgExternal = 1;
    LibraryReply reply = host().Process(m);
    ASSERT_TRUE(reply.withRelease);
    auto fields = Fields(reply.text);
    EXPECT_EQ(fields["version"], std::to_string(c.version));
    EXPECT_EQ(fields["targetType"], "Applet");
    EXPECT_EQ(fields["targetID"], "com.zorvan.QLTSignIn");
    EXPECT_EQ(fields["targetVersion"], "9.0.1.57");
    EXPECT_EQ(fields["targetInstanceID"], "QLTSignIn-1");
    EXPECT_EQ(fields["sourceID"], "com.zorvan.TestCaller");
    EXPECT_EQ(fields["sourceVersion"], "1.0");
    EXPECT_EQ(fields["sourceInstanceID"], "caller-1");
    EXPECT_EQ(fields["message"], "Describe");
    EXPECT_EQ(fields["xmlData"], "<zelArgs/>");
    EXPECT_EQ(fields["requestID"], c.seen);
    EXPECT_EQ(fields["isAsync"], "1");
    EXPECT_EQ(fields["enableLog"], "0");
    EXPECT_EQ(fields["mainThread"], "1");
    EXPECT_EQ(fields["isMsgExternal"], "1");
    EXPECT_EQ(fields["depth"], "1");
  }
}

TEST_F(FakeAppletHost, EachNullTextReachesTheLibraryAsANullPointer) {
  ASSERT_EQ(host().Initialize(), 1);
  using Field = std::optional<std::string> HostMessage::*;
  const Field fields[] = {
      &HostMessage::targetType,       &HostMessage::targetID, &HostMessage::targetVersion,
      &HostMessage::targetInstanceID, &HostMessage::sourceID, &HostMessage::sourceVersion,
      &HostMessage::sourceInstanceID, &HostMessage::message,  &HostMessage::xmlData};
  for (Field field : fields) {
    HostMessage m = host().MessageTo("Echo", "x");
    m.*field = std::nullopt;
    LibraryReply reply = host().Process(m);
    EXPECT_EQ(reply.text, "InvalidArguments");
    EXPECT_FALSE(reply.withRelease);
  }
  EXPECT_EQ(host().ProcessRaw(nullptr).text, "InvalidArguments");
}

TEST_F(FakeAppletHost, AllocatedRepliesAreReleasedOnceAndStaticOnesNever) {
  ASSERT_EQ(host().Initialize(), 1);
  LibraryReply echo = host().Process("Echo", "<a>b</a>");
  EXPECT_EQ(echo.text, "<a>b</a>");
  EXPECT_TRUE(echo.withRelease);
  EXPECT_TRUE(echo.released);
  // The fake's release function returns true only for an address it handed out and has not freed
  // yet, so this also shows that the host gave back the very pointer it received.
  EXPECT_TRUE(echo.releaseResult);

  LibraryReply first = host().Process("Static", "");
  LibraryReply second = host().Process("Static", "");
  EXPECT_EQ(first.text, "success");
  EXPECT_FALSE(first.withRelease);
  EXPECT_FALSE(first.released);
  // Equal addresses show that both replies are the same static text and not copies.
  EXPECT_EQ(first.pointer, second.pointer);

  LibraryReply none = host().Process("Null", "");
  EXPECT_TRUE(none.isNull);
  EXPECT_FALSE(none.withRelease);

  // Of the four calls only Echo returned a reply with a release function.
  EXPECT_EQ(host().libraryRepliesReleased(), 1u);
}

TEST_F(FakeAppletHost, WithoutAReleaseSlotTheLibraryGetsANullPointer) {
  ASSERT_EQ(host().Initialize(), 1);
  // The second argument, false, makes the host pass a null slot instead of the address of one.
  LibraryReply reply = host().Process(host().MessageTo("Echo", "x"), false);
  EXPECT_EQ(reply.text, "") << "the fake makes no copy that nobody could give back";
  EXPECT_FALSE(reply.withRelease);
}

TEST_F(FakeAppletHost, HeldRepliesStayValidUntilReleased) {
  ASSERT_EQ(host().Initialize(), 1);
  host().SetHoldReplies(true);
  LibraryReply held = host().Process("Echo", "kept");
  EXPECT_TRUE(held.withRelease);
  EXPECT_FALSE(held.released);
  // The text is read through the library's own pointer after Process has returned, which is valid
  // only because the reply is held. After ReleaseHeldReplies the pointer must not be used.
  EXPECT_STREQ(held.pointer, "kept");
  EXPECT_EQ(host().CheckReleases(), "1 reply(ies) of the library not released\n");
  host().ReleaseHeldReplies();
  EXPECT_EQ(host().libraryRepliesReleased(), 1u);
  EXPECT_EQ(host().CheckReleases(), "");
}

TEST(TestHostReleases, AReleaseFunctionThatFailsIsReported) {
  TestHost host;
  ASSERT_TRUE(host.Load(FAKE_APPLET_PATH)) << host.error();
  ASSERT_EQ(host.Initialize(), 1);
  LibraryReply reply = host.Process("BadRelease", "gone");
  EXPECT_TRUE(reply.released);
  EXPECT_FALSE(reply.releaseResult);
  EXPECT_EQ(host.CheckReleases(),
            "a release function of the library returned false for \"gone\"\n");
}

TEST_F(FakeAppletHost, EveryFieldOfASentMessageIsRecorded) {
  ASSERT_EQ(host().Initialize(), 1);
  host().Process("SendBack", "hi");
  auto sent = host().messages();
  ASSERT_EQ(sent.size(), 2u);
  const SentMessage& status = sent[0];
  EXPECT_EQ(status.message, "FakeStatus");
  EXPECT_EQ(status.version, 2);
  EXPECT_EQ(status.targetType, "Applet");
  EXPECT_EQ(status.targetID, "com.zorvan.TestCaller");
  EXPECT_EQ(status.targetVersion, "1.0");
  EXPECT_EQ(status.targetInstanceID, "caller-1");
  EXPECT_EQ(status.sourceID, "com.zorvan.QLTSignIn");
  EXPECT_EQ(status.sourceVersion, "9.0.1.57");
  EXPECT_EQ(status.sourceInstanceID, "QLTSignIn-1");
  EXPECT_EQ(status.xmlData, "<result><status>0</status></result>");
  EXPECT_EQ(status.requestID, "");
  // The fake sends an empty requestID, which must not be recorded as a null one.
  EXPECT_FALSE(status.IsNull("requestID"));
  EXPECT_EQ(status.isAsync, 0);
  EXPECT_EQ(status.enableLog, 1);
  EXPECT_EQ(status.mainThread, 0);
  EXPECT_EQ(status.isMsgExternal, 0);
  // The message was sent from inside one processMessage call.
  EXPECT_EQ(status.depth, 1);
  EXPECT_EQ(sent[1].message, "AsyncEcho");
  EXPECT_EQ(sent[1].isAsync, 1);
  EXPECT_EQ(host().MessagesNamed("AsyncEcho").size(), 1u);
}

TEST_F(FakeAppletHost, TheHostRepliesAsTheTestChose) {
  ASSERT_EQ(host().Initialize(), 1);
  struct Case {
    HostReply reply;
    const char* libraryCopy;
    size_t releasedByLibrary;
  };
  // The second argument of Text gives the reply a release function, which the fake calls once it
  // has copied the text. The other two replies come without one, so the running total goes 0, 0,
  // 1.
  const Case cases[] = {
      {HostReply::Null(), "status reply=(null)", 0},
      {HostReply::Text("kept by the host"), "status reply=kept by the host", 0},
      {HostReply::Text("given back", true), "status reply=given back", 1},
  };
  size_t released = 0;
  for (const Case& c : cases) {
    host().SetReply("FakeStatus", c.reply);
    EXPECT_EQ(host().Process("SendBack", "").text, c.libraryCopy);
    released += c.releasedByLibrary;
    EXPECT_EQ(host().hostRepliesReleased(), released);
    EXPECT_EQ(host().hostRepliesOutstanding(), 0u);
  }
}

TEST_F(FakeAppletHost, ANamedReplyWinsOverTheDefault) {
  ASSERT_EQ(host().Initialize(), 1);
  host().SetDefaultReply(HostReply::Text("default"));
  EXPECT_EQ(host().Process("SendBack", "").text, "status reply=default");
  host().SetReply("FakeStatus", HostReply::Text("named"));
  // A reply set for another name must not affect FakeStatus.
  host().SetReply("Other", HostReply::Null());
  EXPECT_EQ(host().Process("SendBack", "").text, "status reply=named");
}

TEST_F(FakeAppletHost, ManualDeliveryQueuesOnlyTheAppletsOwnAsynchronousMessage) {
  ASSERT_EQ(host().Initialize(), 1);
  host().Process("SendBack", "first");
  // SendBack sends two messages, but FakeStatus is addressed to the caller and is not
  // asynchronous, so only AsyncEcho waits in the queue. No mode is set here, so this also pins
  // manual delivery as the default.
  EXPECT_EQ(host().queuedCount(), 1u) << "the status message to the caller is not the applet's";
  EXPECT_TRUE(host().deliveries().empty());
  EXPECT_EQ(host().DeliverQueued(), 1u);
  auto deliveries = host().deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].message.message, "AsyncEcho");
  EXPECT_EQ(deliveries[0].reply.text, "delivered first at depth 1");
  EXPECT_FALSE(deliveries[0].reentrant);
  EXPECT_EQ(host().queuedCount(), 0u);
}

TEST_F(FakeAppletHost, AfterReturnDeliveryFollowsTheCallThatSentTheMessage) {
  ASSERT_EQ(host().Initialize(), 1);
  host().SetDeliveryMode(DeliveryMode::AfterReturn);
  LibraryReply reply = host().Process("SendBack", "later");
  EXPECT_EQ(reply.text, "status reply=");
  auto deliveries = host().deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  // Depth 1 shows that the outer processMessage call had returned before the delivery began, yet
  // the delivery is done by the time Process returns to the test.
  EXPECT_EQ(deliveries[0].reply.text, "delivered later at depth 1");
  EXPECT_EQ(host().queuedCount(), 0u);
}

TEST_F(FakeAppletHost, ReentrantDeliveryRunsInsideTheSendCallback) {
  ASSERT_EQ(host().Initialize(), 1);
  host().SetDeliveryMode(DeliveryMode::Reentrant);
  host().Process("SendBack", "now");
  auto deliveries = host().deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_TRUE(deliveries[0].reentrant);
  // The outer SendBack call is still running during the delivery, so the fake counts two nested
  // calls.
  EXPECT_EQ(deliveries[0].reply.text, "delivered now at depth 2");
  EXPECT_EQ(host().queuedCount(), 0u);
}

TEST_F(FakeAppletHost, TheSendHookMayCallIntoTheLibrary) {
  ASSERT_EQ(host().Initialize(), 1);
  std::string inner;
  // The hook runs while the fake waits in its send callback, so the inner call is nested at depth
  // 2. The check on the name limits it to the first of the two messages, and Describe sends
  // nothing, so the hook does not trigger itself.
  host().SetSendHook([&](const SentMessage& m) {
    if (m.message == "FakeStatus") inner = host().Process("Describe", "inner").text;
  });
  host().Process("SendBack", "");
  auto fields = Fields(inner);
  EXPECT_EQ(fields["xmlData"], "inner");
  EXPECT_EQ(fields["depth"], "2");
}

TEST_F(FakeAppletHost, FinalizeReturnsTheLibrarysAnswer) {
  ASSERT_EQ(host().Initialize(), 1);
  host().ClearRecords();
  EXPECT_EQ(host().Finalize(nullptr), 0);
  // The fake refuses a null text before it logs.
  EXPECT_TRUE(host().logLines().empty());
  EXPECT_EQ(host().Finalize("bye"), 1);
  auto lines = host().logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "Finalize called: bye");
}

TEST_F(FakeAppletHost, TheObserverSeesEveryRecordInOrder) {
  struct Recorder : vorbhost::HostObserver {
    void OnLogLine(const vorbhost::LogLine& l) override { events.push_back("log " + l.message); }
    void OnMessage(const SentMessage& m) override { events.push_back("sent " + m.message); }
    void OnDelivered(const vorbhost::DeliveredMessage& d) override {
      events.push_back("delivered " + d.reply.text);
    }
    std::vector<std::string> events;
  } recorder;
  // Attached before Initialize so that the log line written during initialize is seen as well.
  host().SetObserver(&recorder);
  host().SetDeliveryMode(DeliveryMode::AfterReturn);
  ASSERT_EQ(host().Initialize(vorbhost::StartupArguments()), 1);
  host().Process("SendBack", "x");
  // The recorder is a local variable and is destroyed before the fixture's host, so it has to be
  // detached first.
  host().SetObserver(nullptr);
  ASSERT_EQ(recorder.events.size(), 4u);
  EXPECT_EQ(recorder.events[0].rfind("log Initialize called: ", 0), 0u);
  EXPECT_EQ(recorder.events[1], "sent FakeStatus");
  EXPECT_EQ(recorder.events[2], "sent AsyncEcho");
  // The first "delivered" is added by the recorder, the second begins the fake's own reply.
  EXPECT_EQ(recorder.events[3], "delivered delivered x at depth 1");
}
