// The entry points, driven end to end through the test host: the shared
// library is loaded with dlopen and called only through its exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "applet/messaging/ProcessMessageManager.h"
#include "tests/support/HostFixture.h"

namespace {

using vorbhost::HostMessage;
using vorbhost::LibraryReply;
using vorbhost::LogLine;
using vorbhost::SentMessage;

// Fixture that names the library under test to HostFixture and leaves the rest to it. The tests
// talk to the library through host(), which also keeps the log lines and sent messages they
// inspect.
class EntryPoints : public vorbhost::HostFixture {
 protected:
  EntryPoints() : HostFixture(QLTSIGNIN_LIBRARY_PATH) {}

  // Returns copies, so the result stays usable after a later ClearRecords. The component must
  // match exactly: passing "" selects the lines logged with an empty component, which is how the
  // Initialize and Finalize lines are found.
  std::vector<LogLine> LinesWithComponent(const std::string& component) {
    std::vector<LogLine> found;
    for (const LogLine& line : host().logLines()) {
      if (line.module == "QLTSignIn" && line.component == component) found.push_back(line);
    }
    return found;
  }

  // The processor, reached the way a host would: through the exported
  // GetMessageManager of the loaded library. Only its virtual operations are
  // called, so nothing of the library's code is linked into the test.
  ProcessMessageManager* Manager() {
    // RTLD_NOLOAD loads nothing: it yields a handle if the library is already in the process and
    // null otherwise. That way the manager belongs to the same instance the host is driving.
    void* handle = dlopen(QLTSIGNIN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    auto get = reinterpret_cast<ProcessMessageManager* (*)()>(dlsym(handle, "GetMessageManager"));
    ProcessMessageManager* manager = get != nullptr ? get() : nullptr;
    // A successful dlopen adds a reference even with RTLD_NOLOAD, and this gives it back. The
    // returned pointer is then good only as long as the host itself keeps the library loaded.
    dlclose(handle);
    return manager;
  }
};

TEST_F(EntryPoints, InitializeRefusesMissingArgumentsSilently) {
  const InitializationStructure callbacks = vorbhost::TestHost::Callbacks();
  const std::string document = vorbhost::BuildStartupDocument(vorbhost::StartupArguments());
  EXPECT_EQ(host().InitializeWith(nullptr, &callbacks), 0);
  EXPECT_EQ(host().InitializeWith(document.c_str(), nullptr), 0);
  EXPECT_EQ(host().InitializeWith(nullptr, nullptr), 0);
  EXPECT_TRUE(host().logLines().empty());
  // Nothing was stored: a later message still finds no log callback.
  EXPECT_EQ(host().Process("NoSuchCommand", "").text, "");
  EXPECT_TRUE(host().logLines().empty());
}

TEST_F(EntryPoints, InitializeLogsTheStartupDocument) {
  ASSERT_EQ(host().Initialize(), 1);
  // The document is built again from the arguments the host started with, so the logged text can
  // be compared in full.
  const std::string document = vorbhost::BuildStartupDocument(host().startup());
  std::vector<LogLine> lines = LinesWithComponent("");
  // Asserted, not just expected, because the lines below index element 0.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 30);
  EXPECT_EQ(lines[0].text1, "");
  EXPECT_EQ(lines[0].text2, "");
  // Format and message are recorded separately. The document must arrive as an argument of a fixed
  // format, so percent signs inside it have no effect.
  EXPECT_EQ(lines[0].format, "Initialize called: %s");
  EXPECT_EQ(lines[0].message, "Initialize called: " + document);
}

TEST_F(EntryPoints, UnparsableStartupDocumentStillInitializes) {
  const InitializationStructure callbacks = vorbhost::TestHost::Callbacks();
  // Both elements are left open, so the text is not well-formed XML. Initialize must still return
  // 1, as it refuses missing arguments but not a bad document.
  EXPECT_EQ(host().InitializeWith("<CommandLineArguments><appletID>", &callbacks), 1);
  // The utilities now log through the host's callback.
  bool parserLine = false;
  for (const LogLine& line : host().logLines()) {
    parserLine = parserLine || (line.module == "VORBUtils" && line.component == "XMLParser");
  }
  EXPECT_TRUE(parserLine);
}

// One text to leave out. The member pointer lets a single loop blank a different field of
// HostMessage each time, and the name labels the failure trace.
struct InvalidCase {
  const char* name;
  std::optional<std::string> HostMessage::*field;
};

TEST_F(EntryPoints, InvalidStructuresAreRefused) {
  ASSERT_EQ(host().Initialize(), 1);
  // Initialize logs a line of its own. Dropping it here lets the final check show that none of the
  // refused calls logged anything.
  host().ClearRecords();

  LibraryReply noStructure = host().ProcessRaw(nullptr);
  EXPECT_EQ(noStructure.text, "InvalidArguments");
  EXPECT_FALSE(noStructure.withRelease);

  // The nine texts a message must have. requestID is not among them: a null one is accepted, as
  // AcceptsMissingReleaseSlotAndNullRequestID shows.
  const InvalidCase cases[] = {
      {"targetType", &HostMessage::targetType},
      {"targetID", &HostMessage::targetID},
      {"targetVersion", &HostMessage::targetVersion},
      {"targetInstanceID", &HostMessage::targetInstanceID},
      {"sourceID", &HostMessage::sourceID},
      {"sourceVersion", &HostMessage::sourceVersion},
      {"sourceInstanceID", &HostMessage::sourceInstanceID},
      {"message", &HostMessage::message},
      {"xmlData", &HostMessage::xmlData},
  };
  for (const InvalidCase& invalid : cases) {
    SCOPED_TRACE(invalid.name);
    // Built afresh on each pass, so exactly one field is missing and the refusal can be put down
    // to that field.
    HostMessage message = host().MessageTo("NoSuchCommand", "<zelArgs/>");
    message.*(invalid.field) = std::nullopt;
    LibraryReply reply = host().Process(message);
    // A refusal is a real text and not a null pointer, and it comes without a release function for
    // the host to call.
    EXPECT_FALSE(reply.isNull);
    EXPECT_EQ(reply.text, "InvalidArguments");
    EXPECT_FALSE(reply.withRelease);
  }
  EXPECT_TRUE(host().logLines().empty());
}

TEST_F(EntryPoints, UnknownMessageIsAnsweredEmptyAndLoggedByName) {
  ASSERT_EQ(host().Initialize(), 1);
  host().ClearRecords();

  // The payload carries a password so that the log line can be checked for it: the line must hold
  // the message name and nothing of that value.
  LibraryReply reply =
      host().Process("NoSuchCommand", "<zelArgs><password>s3cret</password></zelArgs>");

  EXPECT_FALSE(reply.isNull);
  EXPECT_EQ(reply.text, "");
  EXPECT_FALSE(reply.withRelease);
  ASSERT_EQ(host().logLines().size(), 1u);
  const LogLine line = host().logLines().front();
  EXPECT_EQ(line.level, 20);
  EXPECT_EQ(line.module, "QLTSignIn");
  EXPECT_EQ(line.component, "ProcessMessageManager");
  EXPECT_NE(line.message.find("NoSuchCommand"), std::string::npos) << line.message;
  EXPECT_EQ(line.message.find("s3cret"), std::string::npos) << line.message;
}

TEST_F(EntryPoints, MessageNameIsNeverUsedAsFormat) {
  ASSERT_EQ(host().Initialize(), 1);
  host().ClearRecords();
  // Used as a format, this name would make the logger read arguments that were not passed and, at
  // %n, write through one. Finding it unchanged in the logged message shows it was passed as data.
  const std::string name = "%s%s%n%d%s";

  EXPECT_EQ(host().Process(name, "").text, "");

  ASSERT_EQ(host().logLines().size(), 1u);
  EXPECT_NE(host().logLines().front().message.find(name), std::string::npos);
}

TEST_F(EntryPoints, MessagesBeforeInitializeAreAnsweredEmptyWithoutLog) {
  // Before Initialize even a command the library knows gets an empty answer. After Initialize and
  // Finalize the same name is answered with a status, as MessageAfterFinalizeLeavesHostRunning
  // shows.
  LibraryReply reply = host().Process("OpenSession", "<zelArgs/>");
  EXPECT_EQ(reply.text, "");
  EXPECT_FALSE(reply.withRelease);
  EXPECT_TRUE(host().logLines().empty());
}

TEST_F(EntryPoints, AcceptsMissingReleaseSlotAndNullRequestID) {
  ASSERT_EQ(host().Initialize(), 1);
  HostMessage message = host().MessageTo("NoSuchCommand", "<zelArgs/>");
  message.requestID = std::nullopt;
  EXPECT_EQ(host().Process(message).text, "");

  MessageStruct raw{};
  // Value initialization zeroes the flags. The nine required texts must then be set to something
  // non-null, if only "", or the answer would be "InvalidArguments" and not the empty one expected
  // here.
  raw.version = 2;
  raw.targetType = "Applet";
  raw.targetID = raw.targetVersion = raw.targetInstanceID = "";
  raw.sourceID = raw.sourceVersion = raw.sourceInstanceID = "";
  raw.message = "NoSuchCommand";
  raw.xmlData = "";
  raw.requestID = nullptr;
  EXPECT_EQ(host().ProcessRaw(&raw, false).text, "");
}

TEST_F(EntryPoints, FinalizeLogsItsText) {
  ASSERT_EQ(host().Initialize(), 1);
  host().ClearRecords();

  // The refused call comes first on purpose: the valid call after it must still return 1 and log
  // its line, so a null text neither finalizes nor leaves a trace.
  EXPECT_EQ(host().Finalize(nullptr), 0);
  EXPECT_TRUE(host().logLines().empty());

  EXPECT_EQ(host().Finalize("bye"), 1);
  std::vector<LogLine> lines = LinesWithComponent("");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 30);
  EXPECT_EQ(lines[0].format, "Finalize called: %s");
  EXPECT_EQ(lines[0].message, "Finalize called: bye");
}

TEST_F(EntryPoints, MessageAfterFinalizeLeavesHostRunning) {
  ASSERT_EQ(host().Initialize(), 1);
  ASSERT_EQ(host().Finalize("bye"), 1);

  // The commands stay registered and find no session.
  struct Case {
    const char* name;
    // A fragment the reply must contain, or "" when the reply itself must be empty.
    const char* reply;
  };
  const Case cases[] = {
      {"OpenSession", "<status>1</status>"},
      {"CloseSession", "<status>17</status>"},
      {"AuthorizeQLTUser", "success"},
      {"NoSuchCommand", ""},
  };
  for (const Case& c : cases) {
    std::string reply = host().Process(c.name, "<zelArgs><sessionID>S</sessionID></zelArgs>").text;
    // Searching for an empty string succeeds in any text, so the empty case needs an equality
    // check to prove anything.
    if (*c.reply == 0) {
      EXPECT_EQ(reply, "") << c.name;
    } else {
      EXPECT_NE(reply.find(c.reply), std::string::npos) << c.name << ": " << reply;
    }
  }
  // Finalize is not the end of the library's life: a further start and stop in the same process
  // must work as the first did.
  EXPECT_EQ(host().Initialize(), 1);
  EXPECT_EQ(host().Finalize("again"), 1);
}

TEST_F(EntryPoints, RepeatedInitializeReReadsIdentity) {
  ASSERT_EQ(host().Initialize(), 1);
  vorbhost::StartupArguments second;
  // The second document has no appletID but does have a version. The Ping below must carry the
  // identity that follows from this document, with "10.0" as its version.
  second.appletID = std::nullopt;
  second.appletVersion = std::string("10.0");
  ASSERT_EQ(host().Initialize(second), 1);
  ProcessMessageManager* manager = Manager();
  ASSERT_NE(manager, nullptr);
  host().ClearRecords();

  manager->sendSyncMessageToCore("Ping", "");

  ASSERT_EQ(host().messages().size(), 1u);
  EXPECT_EQ(host().messages()[0].sourceID, "com.zorvan.QLTSignIn");
  EXPECT_EQ(host().messages()[0].sourceVersion, "10.0");
}

TEST_F(EntryPoints, SentMessageCarriesAppletIdentityAsSource) {
  ASSERT_EQ(host().Initialize(), 1);
  ProcessMessageManager* manager = Manager();
  ASSERT_NE(manager, nullptr);
  host().SetReply("Ping", vorbhost::HostReply::Text("<pong/>", true));
  // Clears what was recorded but not the prepared reply, which is still expected from the call
  // below.
  host().ClearRecords();

  std::string reply = manager->sendAsyncMessageToApplet("com.zorvan.Other", "2.0", "Ping",
                                                        "<zelArgs><a>1</a></zelArgs>");

  EXPECT_EQ(reply, "<pong/>");
  // The reply was set up to need releasing, so zero outstanding means the library gave it back
  // after taking its own copy of the text.
  EXPECT_EQ(host().hostRepliesOutstanding(), 0u);
  ASSERT_EQ(host().messages().size(), 1u);
  const SentMessage sent = host().messages().front();
  EXPECT_EQ(sent.version, 2);
  EXPECT_EQ(sent.targetType, "Applet");
  EXPECT_EQ(sent.targetID, "com.zorvan.Other");
  EXPECT_EQ(sent.targetVersion, "2.0");
  EXPECT_EQ(sent.targetInstanceID, "");
  EXPECT_EQ(sent.message, "Ping");
  EXPECT_EQ(sent.xmlData, "<zelArgs><a>1</a></zelArgs>");
  EXPECT_EQ(sent.sourceID, *host().startup().appletID);
  EXPECT_EQ(sent.sourceVersion, *host().startup().appletVersion);
  EXPECT_EQ(sent.sourceInstanceID, *host().startup().appletInstanceID);
  EXPECT_EQ(sent.requestID, "");
  // An empty text and a null pointer would both compare as "" above, so the null check is made
  // separately.
  EXPECT_FALSE(sent.IsNull("requestID"));
  EXPECT_TRUE(sent.nullTexts.empty());
  EXPECT_EQ(sent.isAsync, 1);
  EXPECT_EQ(sent.enableLog, 1);
  EXPECT_EQ(sent.mainThread, 0);
  EXPECT_EQ(sent.isMsgExternal, 0);
}

// Host threads that start, use and stop the library all at once: every call
// answers as alone, and the identity that stays is one thread's whole start-up
// document, never a mix of two.
TEST_F(EntryPoints, EightThreadsInitializeProcessAndFinalizeAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 150;
  std::vector<std::string> documents;
  for (int t = 0; t < kThreads; ++t) {
    vorbhost::StartupArguments arguments;
    // ID and version share the thread's number, for example "com.zorvan.Thread3" with "1.3". A mix
    // of two documents would show as numbers that differ.
    arguments.appletID = "com.zorvan.Thread" + std::to_string(t);
    arguments.appletVersion = "1." + std::to_string(t);
    documents.push_back(vorbhost::BuildStartupDocument(arguments));
  }
  const InitializationStructure callbacks = vorbhost::TestHost::Callbacks();
  // Threads count their failures here and the main thread checks the total once after joining.
  std::atomic<int> wrong{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs. The rest
    // is captured by reference and outlives the threads, which are joined in this test.
    threads.emplace_back([&, t] {
      // Each thread reports in and then spins until all eight have, so that the rounds overlap and
      // do not run one thread after another.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        if (host().InitializeWith(documents[t].c_str(), &callbacks) != 1) wrong.fetch_add(1);
        if (!host().Process("NoSuchCommand", "").text.empty()) wrong.fetch_add(1);
        // Finalize runs in rounds 0, 3, up to 147, which is 50 times per thread. The last round,
        // 149, leaves a remainder of 2, so each thread ends on an Initialize and a Process.
        if (round % 3 == 0 && host().Finalize("") != 1) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);

  ProcessMessageManager* manager = Manager();
  ASSERT_NE(manager, nullptr);
  host().ClearRecords();
  manager->sendSyncMessageToCore("Ping", "");
  ASSERT_EQ(host().messages().size(), 1u);
  const SentMessage sent = host().messages().front();
  const std::string prefix = "com.zorvan.Thread";
  // rfind from position 0 tests for a prefix. It is asserted because substr below throws if the ID
  // is shorter than the prefix. An ID ending in "5" must then come with version "1.5".
  ASSERT_EQ(sent.sourceID.rfind(prefix, 0), 0u) << sent.sourceID;
  EXPECT_EQ(sent.sourceVersion, "1." + sent.sourceID.substr(prefix.size()));
  EXPECT_EQ(host().Finalize(""), 1);
}

}  // namespace
