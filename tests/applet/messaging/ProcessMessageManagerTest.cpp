#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "applet/entry/AppletGlobals.h"
#include "applet/messaging/ProcessMessageManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SharedHold.h"
#include "tests/support/TestEnv.h"
#include "utils/logging/UtilityLog.h"

namespace {

using Handler = ProcessMessageOutput (ProcessMessageManager::*)(const std::string&);
using ObjectHandler = ProcessMessageOutput (ProcessMessageManager::*)(const MessageObject&);

// A manager with handlers that record who was called, on which object.
class RecordingManager : public ProcessMessageManager {
 public:
  explicit RecordingManager(std::string name) : name(std::move(name)) {}

  ProcessMessageOutput Echo(const std::string& payload) {
    calls.push_back(name + ":Echo:" + payload);
    return ProcessMessageOutput(payload);
  }
  // Replies with a literal, which takes the staticText form of the output; the other two handlers
  // reply with a std::string and so fill outputStr.
  ProcessMessageOutput Static(const std::string&) {
    calls.push_back(name + ":Static");
    return ProcessMessageOutput("success");
  }
  // Receives the full MessageObject instead of the payload; recording sourceID proves that the
  // caller's object came through.
  ProcessMessageOutput WholeMessage(const MessageObject& message) {
    calls.push_back(name + ":WholeMessage:" + message.sourceID);
    return ProcessMessageOutput(std::string("whole"));
  }

  std::string name;
  std::vector<std::string> calls;
};

// Counts its own destruction, for the instance registry.
class CountedManager : public ProcessMessageManager {
 public:
  explicit CountedManager(int* destroyed) : destroyed(destroyed) {}
  // Lets a test tell an entry that was deleted from one that was merely dropped from the map.
  ~CountedManager() override { ++*destroyed; }
  int* destroyed;
};

// A fake host's send callback: records each message, answers by name.
struct SentRecord {
  int32_t version = 0;
  std::string targetType, targetID, targetVersion, targetInstanceID;
  std::string sourceID, sourceVersion, sourceInstanceID, message, xmlData;
  // Kept apart from requestID because a std::string cannot show whether the host was given null or
  // an empty text.
  bool requestIDNull = true;
  std::string requestID;
  // -1 is neither of the flag values 0 and 1 that the tests expect, so a flag that was not copied
  // would stand out.
  int isAsync = -1, enableLog = -1;
};
std::vector<SentRecord> gSent;
std::map<std::string, std::string> gReplies;

// Copies the texts into strings, so checks made later do not depend on the struct's pointers
// outliving the call. Building a std::string from null is undefined, so the text fields other than
// requestID must be non-null here.
const char* RecordSend(MessageStruct* message, ReleaseFnPtr* release) {
  SentRecord record;
  record.version = message->version;
  record.targetType = message->targetType;
  record.targetID = message->targetID;
  record.targetVersion = message->targetVersion;
  record.targetInstanceID = message->targetInstanceID;
  record.sourceID = message->sourceID;
  record.sourceVersion = message->sourceVersion;
  record.sourceInstanceID = message->sourceInstanceID;
  record.message = message->message;
  record.xmlData = message->xmlData;
  record.requestIDNull = message->requestID == nullptr;
  if (message->requestID != nullptr) record.requestID = message->requestID;
  record.isAsync = message->isAsync;
  record.enableLog = message->enableLog;
  gSent.push_back(record);
  *release = nullptr;
  auto reply = gReplies.find(record.message);
  // The returned text belongs to the entry in gReplies, which is why the release function is set
  // to null: the receiver has nothing to free. The pointer holds only until that entry is changed
  // or cleared. A message name without an entry gets a null reply.
  return reply != gReplies.end() ? reply->second.c_str() : nullptr;
}

const char kStartup[] =
    "<CommandLineArguments><appletID>com.zorvan.QLTSignIn</appletID>"
    "<appletVersion>9.0.1.57</appletVersion><appletInstanceID>QLTSignIn-1</appletInstanceID>"
    "<appletDIR>/opt/Zorvan/QLTSignIn</appletDIR><isHighDPI>1</isHighDPI>"
    "</CommandLineArguments>";

class ProcessMessageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorbtest::ClearCapturedLines();
    kLogMessageFnPtr = &vorbtest::CaptureLogLine;
    gSent.clear();
    gReplies.clear();
  }
  void TearDown() override {
    // The maps are static and may still hold pointers to managers that were local to the test
    // body, such as own in the dispatch test. Leaving them filled would let a later test call into
    // a destroyed object.
    ProcessMessageManager::mFunctionMapper.clear();
    ProcessMessageManager::mFunctionMessageObjectMapper.clear();
    kLogMessageFnPtr = nullptr;
    // initialize passes the log callback on to the utilities' global pointer, so that one has to
    // be reset as well as kLogMessageFnPtr.
    VORBUtils::SetLogger(nullptr, nullptr);
  }

  // Handed to initialize by address. A new fixture object is made for each test, so changes to it
  // would not carry over.
  InitializationStructure callbacks{0, RecordSend, &vorbtest::CaptureLogLine, 0, 0};
};

TEST_F(ProcessMessageManagerTest, InitializeReadsIdentity) {
  RecordingManager manager("m");
  EXPECT_EQ(manager.initialize(kStartup, &callbacks), 1);
  EXPECT_EQ(manager.appletID, "com.zorvan.QLTSignIn");
  EXPECT_EQ(manager.appletVersion, "9.0.1.57");
  EXPECT_EQ(manager.appletInstanceID, "QLTSignIn-1");
  EXPECT_EQ(manager.appletDIR, "/opt/Zorvan/QLTSignIn");
  EXPECT_TRUE(manager.isHighDPI);
  // The two callbacks end up in different places: the send callback in this manager's gateway, the
  // log callback in a global shared by the utilities.
  EXPECT_EQ(manager.gateway.sendMessageFnPtr, &RecordSend);
  EXPECT_EQ(vorbUtilsLogMessageFnPtr, &vorbtest::CaptureLogLine);
}

TEST_F(ProcessMessageManagerTest, HighDpiOnlyForExactlyOne) {
  // The text must be exactly 1: true, a leading blank and 11 all count as off, and so does a
  // missing element.
  const std::pair<const char*, bool> cases[] = {
      {"<isHighDPI>1</isHighDPI>", true},   {"<isHighDPI>true</isHighDPI>", false},
      {"<isHighDPI>0</isHighDPI>", false},  {"<isHighDPI> 1</isHighDPI>", false},
      {"<isHighDPI>11</isHighDPI>", false}, {"", false},
  };
  for (const auto& [element, expected] : cases) {
    SCOPED_TRACE(element);
    RecordingManager manager("m");
    // Starting from the opposite value makes the check fail if initialize leaves the flag alone,
    // which matters most for the case without the element.
    manager.isHighDPI = !expected;
    manager.initialize(std::string("<CommandLineArguments>") + element + "</CommandLineArguments>",
                       &callbacks);
    EXPECT_EQ(manager.isHighDPI, expected);
  }
}

TEST_F(ProcessMessageManagerTest, RepeatedInitializeKeepsFieldsItDoesNotFind) {
  RecordingManager manager("m");
  manager.initialize(kStartup, &callbacks);
  // This document carries only a version. The ID from the first call stays, the version becomes
  // 10, but isHighDPI drops from true to false: the flag is set anew on each call, while a text
  // field changes only when its element is found.
  EXPECT_EQ(manager.initialize("<CommandLineArguments><appletVersion>10</appletVersion>"
                               "</CommandLineArguments>",
                               &callbacks),
            1);
  EXPECT_EQ(manager.appletID, "com.zorvan.QLTSignIn");
  EXPECT_EQ(manager.appletVersion, "10");
  EXPECT_FALSE(manager.isHighDPI);

  // Text that cannot be parsed still yields 1, so the return value does not tell a caller whether
  // any identity was read.
  EXPECT_EQ(manager.initialize("not xml", &callbacks), 1);
  EXPECT_EQ(manager.appletID, "com.zorvan.QLTSignIn");
  EXPECT_EQ(manager.appletInstanceID, "QLTSignIn-1");
}

TEST_F(ProcessMessageManagerTest, DispatchesToTheRegisteredHandler) {
  RecordingManager dispatching("dispatcher");
  RecordingManager own("own");
  // A null second member makes the handler run on the manager that received the message; a
  // non-null one names the object to run on instead. The cast turns a pointer to a derived member
  // into one to a base member, which is valid to call only because the target objects really are
  // RecordingManagers.
  ProcessMessageManager::mFunctionMapper["Echo"] = {static_cast<Handler>(&RecordingManager::Echo),
                                                    nullptr};
  ProcessMessageManager::mFunctionMapper["OwnStatic"] = {
      static_cast<Handler>(&RecordingManager::Static), &own};
  ProcessMessageManager::mFunctionMessageObjectMapper["Whole"] = {
      static_cast<ObjectHandler>(&RecordingManager::WholeMessage), nullptr};
  ProcessMessageManager::mFunctionMessageObjectMapper["WholeElsewhere"] = {
      static_cast<ObjectHandler>(&RecordingManager::WholeMessage), &own};
  MessageObject message;
  message.sourceID = "caller";

  ProcessMessageOutput echo;
  EXPECT_TRUE(dispatching.processMessage("Echo", "<zelArgs/>", echo, message));
  EXPECT_EQ(echo.outputStr, "<zelArgs/>");
  // A null staticText shows that the reply travelled as a string, in contrast to the OwnStatic
  // reply below.
  EXPECT_EQ(echo.staticText, nullptr);

  ProcessMessageOutput staticReply;
  EXPECT_TRUE(dispatching.processMessage("OwnStatic", "", staticReply, message));
  EXPECT_STREQ(staticReply.staticText, "success");

  ProcessMessageOutput whole;
  EXPECT_TRUE(dispatching.processMessage("Whole", "", whole, message));
  EXPECT_EQ(whole.outputStr, "whole");

  ProcessMessageOutput untouched(std::string("kept"));
  // Unlike the string handlers, a whole-message handler registered with an object of its own is
  // not run: the call reports false, the output keeps its earlier value, and neither manager
  // records a call.
  EXPECT_FALSE(dispatching.processMessage("WholeElsewhere", "", untouched, message));
  EXPECT_EQ(untouched.outputStr, "kept");

  // Compares the complete lists, so an extra call, a call on the wrong object or a changed order
  // fails as well.
  EXPECT_EQ(dispatching.calls, (std::vector<std::string>{"dispatcher:Echo:<zelArgs/>",
                                                         "dispatcher:WholeMessage:caller"}));
  EXPECT_EQ(own.calls, (std::vector<std::string>{"own:Static"}));
}

// A dispatch reads the command maps and the registered managers while
// another thread is reading them too, without waiting for it.
TEST_F(ProcessMessageManagerTest, DispatchDoesNotWaitForAnotherReader) {
  RecordingManager manager("m");
  ProcessMessageManager::mFunctionMapper["Echo"] = {static_cast<Handler>(&RecordingManager::Echo),
                                                    nullptr};
  std::future<bool> dispatch;
  {
    vorbtest::SharedHold<ReadMostlyLock> reader(AppletStateLock());
    dispatch = std::async(std::launch::async, [&manager] {
      ProcessMessageOutput output;
      bool unregistered = ProcessMessageManager::getInstance("none", false) == nullptr;
      bool handled = manager.processMessage("Echo", "<a/>", output, MessageObject());
      return unregistered && handled && output.outputStr == "<a/>";
    });
    EXPECT_EQ(dispatch.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  EXPECT_TRUE(dispatch.get());
}

TEST_F(ProcessMessageManagerTest, UnknownMessageIsLoggedWithItsNameAsArgument) {
  RecordingManager manager("m");
  ProcessMessageOutput output(std::string("kept"));

  // The name contains a conversion specifier on purpose. It has to be passed as an argument, as
  // the separate checks of format and finished message show; used as part of the format, %s would
  // read an argument that was not supplied.
  EXPECT_FALSE(manager.processMessage("Nope%s", "<p>secret</p>", output, MessageObject()));

  EXPECT_EQ(output.outputStr, "kept");
  // Must stop the test on failure, because front() on an empty vector is undefined. With exactly
  // one line allowed and its full text compared below, the payload cannot have been logged either.
  ASSERT_EQ(vorbtest::CapturedLines().size(), 1u);
  const vorbtest::LogLine line = vorbtest::CapturedLines().front();
  EXPECT_EQ(line.level, 20);
  EXPECT_EQ(line.module, "QLTSignIn");
  EXPECT_EQ(line.component, "ProcessMessageManager");
  EXPECT_EQ(line.text1, "MethodNotFound");
  EXPECT_EQ(line.format, "WARN: %s message is not defined");
  EXPECT_EQ(line.message, "WARN: Nope%s message is not defined");

  // Without a log callback the message is still refused, just without a line; the null pointer
  // must not be called.
  kLogMessageFnPtr = nullptr;
  vorbtest::ClearCapturedLines();
  EXPECT_FALSE(manager.processMessage("Nope", "", output, MessageObject()));
  EXPECT_TRUE(vorbtest::CapturedLines().empty());
}

TEST_F(ProcessMessageManagerTest, InstanceRegistry) {
  // With the flag set, an unknown or empty name still gives null, and the lookup must not leave an
  // entry behind in the map, as operator[] would.
  EXPECT_EQ(ProcessMessageManager::getInstance("any", true), nullptr);
  EXPECT_EQ(ProcessMessageManager::getInstance("", true), nullptr);
  EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
  EXPECT_EQ(ProcessMessageManager::getInstance("any", false), nullptr);

  int destroyed = 0;
  // Allocated with new because the registry deletes what it removes; a manager on the stack must
  // not be put into mInstances and then removed.
  auto* first = new CountedManager(&destroyed);
  first->appletInstanceID = "first";
  ProcessMessageManager::mInstances["first"] = first;
  ProcessMessageManager::mInstances["second"] = new CountedManager(&destroyed);
  // A null entry is legal in the map, and finalize has to get past it below.
  ProcessMessageManager::mInstances["empty"] = nullptr;
  EXPECT_EQ(ProcessMessageManager::getInstance("first", false), first);

  // The cast spells out the overload that takes a pointer, as opposed to the one taking a name.
  EXPECT_FALSE(ProcessMessageManager::removeInstance(static_cast<ProcessMessageManager*>(nullptr)));
  EXPECT_FALSE(ProcessMessageManager::removeInstance("unknown"));
  EXPECT_TRUE(ProcessMessageManager::removeInstance(first));
  // The object is gone from here on, so first must not be used again.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ProcessMessageManager::mInstances.count("first"), 0u);

  RecordingManager manager("m");
  // finalize on one manager empties the registry shared by all of them: it deletes the second
  // entry, taking the count from 1 to 2, and drops the null one. The local manager was not
  // registered, so it is left to its own scope.
  EXPECT_EQ(manager.finalize("bye"), 0);
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
}

TEST_F(ProcessMessageManagerTest, SendWithoutCallbackReturnsEmpty) {
  RecordingManager manager("m");
  MessageObject message;
  // No initialize has run, so the gateway has no send callback. Sends then return an empty text
  // rather than calling through null.
  EXPECT_EQ(manager.sendMessage(message), "");
  EXPECT_EQ(manager.sendSyncMessageToCore("Ping", ""), "");
  EXPECT_TRUE(gSent.empty());
}

TEST_F(ProcessMessageManagerTest, SendFillsOnlyEmptySourceFields) {
  RecordingManager manager("m");
  manager.initialize(kStartup, &callbacks);
  gReplies["Hello"] = "<ok/>";
  MessageObject message;
  message.sourceID = "someone.else";
  message.message = "Hello";

  // The source ID set by the caller is kept, while the empty version and instance ID are taken
  // from the applet's identity. Version 2 and target type Invalid go out although the test set
  // neither.
  EXPECT_EQ(manager.sendMessage(message), "<ok/>");

  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0].version, 2);
  EXPECT_EQ(gSent[0].targetType, "Invalid");
  EXPECT_EQ(gSent[0].sourceID, "someone.else");
  EXPECT_EQ(gSent[0].sourceVersion, "9.0.1.57");
  EXPECT_EQ(gSent[0].sourceInstanceID, "QLTSignIn-1");
  // An unset request ID reaches the host as an empty text, not as null.
  EXPECT_FALSE(gSent[0].requestIDNull);
  // The message is changed in place, so a caller who reuses the object sends the filled-in values
  // again.
  EXPECT_EQ(message.sourceVersion, "9.0.1.57");
}

struct AddressCase {
  const char* name;
  // The lambdas in the table capture nothing, which is what lets them convert to a plain function
  // pointer.
  std::string (*send)(ProcessMessageManager&);
  const char* targetType;
  const char* targetID;
  int isAsync;
};

TEST_F(ProcessMessageManagerTest, AddressingOperations) {
  const AddressCase cases[] = {
      {"sync core", [](ProcessMessageManager& m) { return m.sendSyncMessageToCore("N", "<p/>"); },
       "Core", "", 0},
      {"async core", [](ProcessMessageManager& m) { return m.sendAsyncMessageToCore("N", "<p/>"); },
       "Core", "", 1},
      {"sync container",
       [](ProcessMessageManager& m) { return m.sendSyncMessageToContainer("N", "<p/>"); },
       "Container", "", 0},
      {"async container",
       [](ProcessMessageManager& m) { return m.sendAsyncMessageToContainer("N", "<p/>"); },
       "Container", "", 1},
      {"sync applet",
       [](ProcessMessageManager& m) { return m.sendSyncMessageToApplet("T", "V", "N", "<p/>"); },
       "Applet", "T", 0},
      {"async applet",
       [](ProcessMessageManager& m) { return m.sendAsyncMessageToApplet("T", "V", "N", "<p/>"); },
       "Applet", "T", 1},
  };
  RecordingManager manager("m");
  manager.initialize(kStartup, &callbacks);
  for (const AddressCase& address : cases) {
    SCOPED_TRACE(address.name);
    // Clearing per case keeps the list at one record, so index 0 is the message of the current
    // case.
    gSent.clear();
    address.send(manager);
    ASSERT_EQ(gSent.size(), 1u);
    const SentRecord& sent = gSent[0];
    EXPECT_EQ(sent.targetType, address.targetType);
    EXPECT_EQ(sent.targetID, address.targetID);
    // Only the applet sends take a version, so V is expected exactly when the row has a target ID.
    EXPECT_EQ(sent.targetVersion, std::string(address.targetID).empty() ? "" : "V");
    EXPECT_EQ(sent.targetInstanceID, "");
    EXPECT_EQ(sent.message, "N");
    EXPECT_EQ(sent.xmlData, "<p/>");
    EXPECT_EQ(sent.isAsync, address.isAsync);
    EXPECT_EQ(sent.enableLog, 1);
    EXPECT_EQ(sent.requestID, "");
    EXPECT_EQ(sent.sourceID, "com.zorvan.QLTSignIn");
  }
}

TEST_F(ProcessMessageManagerTest, ParentIsAskedOnceWhenKnown) {
  RecordingManager manager("m");
  manager.initialize(kStartup, &callbacks);
  // relative_name becomes the target ID and relative_version the target version of messages to the
  // parent.
  gReplies["GetAppletRelation"] =
      "<relation><relative_name>com.zorvan.Parent</relative_name>"
      "<relative_version>3.1</relative_version></relation>";

  manager.sendMessageToParent("First", "<a/>", true);
  manager.sendMessageToParent("Second", "<b/>", false);

  // Two sends make three messages: a synchronous question to Core, then First, then Second. The
  // second send finds the parent already known and does not ask again.
  ASSERT_EQ(gSent.size(), 3u);
  EXPECT_EQ(gSent[0].message, "GetAppletRelation");
  EXPECT_EQ(gSent[0].targetType, "Core");
  EXPECT_EQ(gSent[0].xmlData, "");
  EXPECT_EQ(gSent[0].isAsync, 0);
  EXPECT_EQ(gSent[1].message, "First");
  EXPECT_EQ(gSent[1].targetType, "Applet");
  EXPECT_EQ(gSent[1].targetID, "com.zorvan.Parent");
  EXPECT_EQ(gSent[1].targetVersion, "3.1");
  EXPECT_EQ(gSent[1].isAsync, 1);
  EXPECT_EQ(gSent[2].message, "Second");
  EXPECT_EQ(gSent[2].targetID, "com.zorvan.Parent");
  EXPECT_EQ(gSent[2].isAsync, 0);
}

TEST_F(ProcessMessageManagerTest, UnknownParentIsAskedAgain) {
  RecordingManager manager("m");
  manager.initialize(kStartup, &callbacks);
  // One reply parses but names no relative, the other is not XML at all; both leave the parent
  // unknown.
  for (const char* relation : {"<relation/>", "not xml"}) {
    SCOPED_TRACE(relation);
    gSent.clear();
    gReplies["GetAppletRelation"] = relation;
    MessageObject message;
    message.targetType = "Applet";
    message.message = "Up";
    manager.sendMessageToParent(message);
    manager.sendMessageToParent(message);
    // An unknown parent is not remembered, so each send asks afresh: question, Up, question, Up.
    // The message still goes out, with an empty target ID and version.
    ASSERT_EQ(gSent.size(), 4u);
    EXPECT_EQ(gSent[1].message, "Up");
    EXPECT_EQ(gSent[1].targetID, "");
    EXPECT_EQ(gSent[1].targetVersion, "");
    EXPECT_EQ(gSent[2].message, "GetAppletRelation");
  }
}

TEST_F(ProcessMessageManagerTest, ResourceFolderIsTheBundleWhenItExists) {
  const std::string folder = vorbtest::MakeTempDir("applets") + "/QLTSignIn";
  RecordingManager manager("m");
  manager.appletDIR = folder;
  // Neither folder exists yet, so the fallback path is returned without a check that it is there.
  EXPECT_EQ(manager.getResourceDir(), folder + "/resource");

  // The bundle's name is the last part of appletDIR followed by UI.bundle, so a folder ending in
  // QLTSignIn leads to QLTSignInUI.bundle.
  std::filesystem::create_directories(folder + "/QLTSignInUI.bundle/Contents/Resources");
  EXPECT_EQ(manager.getResourceDir(), folder + "/QLTSignInUI.bundle/Contents/Resources");

  // With a trailing slash the last part is empty, so the bundle looked for is plain UI.bundle and
  // the existing QLTSignInUI.bundle is not found. The slash is not doubled in the result.
  manager.appletDIR = folder + "/";
  EXPECT_EQ(manager.getResourceDir(), folder + "/resource");
  std::filesystem::create_directories(folder + "/UI.bundle/Contents/Resources");
  EXPECT_EQ(manager.getResourceDir(), folder + "/UI.bundle/Contents/Resources");

  manager.appletDIR = "";
  EXPECT_EQ(manager.getResourceDir(), "");
}

}  // namespace
