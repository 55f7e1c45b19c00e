#pragma once
// TestHost: the project's own host for the sign-in library.
//
// It loads a shared library with dlopen, resolves its entry points
// `initialize`, `processMessage` and `finalize`, and plays the host's side of
// the boundary of include/qltsignin/HostInterface.h: it hands over a start-up
// document and its own send and log callbacks, records every message and log
// line the library sends, answers each message as the test chose, delivers the
// applet's asynchronous messages to itself back through processMessage (after
// the call that sent them returns, or re-entrantly from inside the send
// callback), and gives every reply the library allocated back through the
// release function that came with it.
//
// The library's callbacks are plain functions without a context, so at most
// one TestHost is active in a process; a second one refuses to load while the
// first exists. The host links none of the project's static libraries: the
// loaded library carries its own copies.
//
// Threads: the library may call the callbacks on any thread; records are
// guarded by a mutex and copies are handed out. Configure the host (replies,
// hooks, delivery, observer) before calls that may use what you set.
// Load/Unload and the destructor must not race with calls into the library.
// Without a loaded library, the calls into it answer 0 or a null reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qltsignin/HostInterface.h"

namespace vorbhost {

// The applet's identity in the start-up document (root CommandLineArguments).
// A field that is nothing is left out of the document.
struct StartupArguments {
  std::optional<std::string> appletID = std::string("com.zorvan.QLTSignIn");
  std::optional<std::string> appletVersion = std::string("9.0.1.57");
  std::optional<std::string> appletInstanceID = std::string("QLTSignIn-1");
  std::optional<std::string> appletDIR = std::string("/opt/Zorvan/QLTSignIn");
  std::optional<std::string> isHighDPI = std::string("0");
};

// "<CommandLineArguments><appletID>..</appletID>...</CommandLineArguments>",
// the fields in the order above, their texts escaped for XML.
std::string BuildStartupDocument(const StartupArguments& arguments);

// `text` for an XML element or attribute: & < > " ' as entities.
std::string EscapeXml(const std::string& text);

// A message the host hands to processMessage. A text that is nothing is
// passed as a null pointer (for testing the library's checks).
struct HostMessage {
  int32_t version = 2;
  std::optional<std::string> targetType = std::string("Applet");
  std::optional<std::string> targetID = std::string();
  std::optional<std::string> targetVersion = std::string();
  std::optional<std::string> targetInstanceID = std::string();
  std::optional<std::string> sourceID = std::string();
  std::optional<std::string> sourceVersion = std::string();
  std::optional<std::string> sourceInstanceID = std::string();
  std::optional<std::string> message = std::string();
  std::optional<std::string> xmlData = std::string();
  std::optional<std::string> requestID = std::string();
  uint8_t isAsync = 0;
  uint8_t enableLog = 1;
  uint8_t mainThread = 0;
  uint8_t isMsgExternal = 0;
};

// A copy of every field of a MessageStruct the library handed to the send
// callback. Null text pointers are recorded as "" and named in nullTexts.
// requestID is read only when version is 2 or more.
struct SentMessage {
  int32_t version = 0;
  std::string targetType, targetID, targetVersion, targetInstanceID;
  std::string sourceID, sourceVersion, sourceInstanceID;
  std::string message, xmlData, requestID;
  uint8_t isAsync = 0, enableLog = 0, mainThread = 0, isMsgExternal = 0;
  std::vector<std::string> nullTexts;  // field names, e.g. "requestID"
  int depth = 0;                       // calls into the library in progress on the sending thread
  uint64_t sequence = 0;               // order among all records of the host

  bool IsNull(const std::string& field) const;
};

// One call of the log callback: its fixed arguments and the message that the
// format and the variadic arguments give (vsnprintf). Null texts are recorded
// as "" and named in nullTexts; a null format gives an empty message.
struct LogLine {
  int level = 0;
  std::string module, component, text1, text2, format, message;
  std::vector<std::string> nullTexts;
  int depth = 0;
  uint64_t sequence = 0;

  bool IsNull(const std::string& field) const;
};

// What processMessage returned. An allocated reply (one that came with a
// release function) has been given back by the time the caller sees this,
// unless the host holds replies (SetHoldReplies); `pointer` is then valid until
// ReleaseHeldReplies, and a static reply's pointer stays valid.
struct LibraryReply {
  bool isNull = false;
  std::string text;
  const char* pointer = nullptr;
  bool withRelease = false;
  bool released = false;       // the release function was called
  bool releaseResult = false;  // what it returned
};

// How the host answers one message of the library: a text, or null; with a
// release function the library is to call once after copying the text (the
// host counts those calls), or without one (the text stays valid for the
// host's lifetime).
struct HostReply {
  std::optional<std::string> text = std::string();
  bool withRelease = false;

  static HostReply Null() { return HostReply{std::nullopt, false}; }
  static HostReply Text(std::string text, bool withRelease = false) {
    return HostReply{std::move(text), withRelease};
  }
};

// A message of the library delivered back to it, and the library's reply.
struct DeliveredMessage {
  SentMessage message;
  LibraryReply reply;
  bool reentrant = false;  // delivered from inside the send callback
  uint64_t sequence = 0;   // taken when the delivery ended
};

// When the applet's asynchronous messages to itself reach it again. A message
// is the applet's own when it is asynchronous and its target type is "Applet"
// with the applet's ID and instance ID from the last Initialize; every other
// message is only recorded and answered.
enum class DeliveryMode {
  Manual,       // queued; the test calls DeliverQueued
  AfterReturn,  // queued; delivered as soon as the outermost Process returns
  Reentrant,    // delivered from inside the send callback, before it returns
};

// Told of every record as it is made, on the thread that caused it, outside
// the host's lock (it may call the host).
class HostObserver {
 public:
  virtual ~HostObserver() = default;
  virtual void OnLogLine(const LogLine&) {}
  virtual void OnMessage(const SentMessage&) {}
  virtual void OnDelivered(const DeliveredMessage&) {}
};

class TestHost {
 public:
  TestHost();
  ~TestHost();  // unloads the library (no finalize)
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // dlopen (RTLD_NOW | RTLD_LOCAL) and resolve the three entry points. False,
  // with a reason in error(), when the file cannot be loaded, an entry point
  // is missing, a library is loaded already or another host is active.
  bool Load(const std::string& libraryPath);
  void Unload();
  bool loaded() const;
  const std::string& error() const { return error_; }

  // initialize with the document of `arguments` and Callbacks(); the identity
  // is kept for MessageTo and for recognising the applet's own messages.
  int Initialize(const StartupArguments& arguments = StartupArguments());
  // initialize with exactly these pointers (either may be null).
  int InitializeWith(const char* document, const InitializationStructure* init);
  // The structure Initialize hands over: the host's send and log callbacks.
  static InitializationStructure Callbacks();
  int Finalize(const char* text = "");

  const StartupArguments& startup() const { return startup_; }

  // A message addressed to the applet (target "Applet" with its ID, version
  // and instance ID) from the host's test caller (source "com.zorvan.TestCaller",
  // version "1.0", instance "caller-1").
  HostMessage MessageTo(const std::string& name, const std::string& payload) const;
  // withSlot false passes a null release slot.
  LibraryReply Process(const HostMessage& message, bool withSlot = true);
  LibraryReply Process(const std::string& name, const std::string& payload) {
    return Process(MessageTo(name, payload));
  }
  // processMessage with exactly this structure (may be null) and a release
  // slot, or a null slot when withSlot is false.
  LibraryReply ProcessRaw(const MessageStruct* message, bool withSlot = true);

  // Replies to the library's messages: by message name, else the default (an
  // empty text without a release function).
  void SetReply(const std::string& messageName, const HostReply& reply);
  void SetDefaultReply(const HostReply& reply);
  // Runs inside the send callback after the message is recorded and before the
  // reply is returned (and before a re-entrant delivery); it may call Process.
  void SetSendHook(std::function<void(const SentMessage&)> hook);

  void SetDeliveryMode(DeliveryMode mode);
  // Delivers the queued messages in order, and those they queue in turn, up
  // to `limit` deliveries; returns how many were delivered.
  size_t DeliverQueued(size_t limit = 1000);
  size_t queuedCount() const;

  void SetObserver(HostObserver* observer);  // null: none; not owned

  std::vector<SentMessage> messages() const;
  std::vector<SentMessage> MessagesNamed(const std::string& name) const;
  std::vector<LogLine> logLines() const;
  std::vector<DeliveredMessage> deliveries() const;
  // Forgets the records (messages, log lines, deliveries); not the queue, the
  // replies or the release ledger.
  void ClearRecords();

  // With hold on, allocated replies of the library are kept, not released,
  // until ReleaseHeldReplies.
  void SetHoldReplies(bool hold);
  void ReleaseHeldReplies();

  // Release ledger, both ways: "" when every reply the library allocated was
  // released exactly once and its release function returned true, and every
  // host reply handed out with a release function was released exactly once
  // by the library; else one line per problem.
  std::string CheckReleases() const;
  size_t libraryRepliesReleased() const;
  size_t hostRepliesReleased() const;
  size_t hostRepliesOutstanding() const;

 private:
  struct State;

  static const char* SendCallback(MessageStruct* message, ReleaseFnPtr* release);
  static int LogCallback(int level, const char* module, const char* component, const char* text1,
                         const char* text2, const char* format, ...);
  static bool ReleaseHostReply(const char* text);

  const char* OnSend(MessageStruct* message, ReleaseFnPtr* release);
  LibraryReply TakeReply(const char* reply, ReleaseFnPtr release);
  void Deliver(const SentMessage& message, bool reentrant);
  bool IsAppletsOwn(const SentMessage& message) const;

  std::unique_ptr<State> state_;
  bool active_ = false;
  void* handle_ = nullptr;
  InitializeFnPtr initialize_ = nullptr;
  ProcessMessageFnPtr processMessage_ = nullptr;
  FinalizeFnPtr finalize_ = nullptr;
  std::string error_;
  StartupArguments startup_;
};

}  // namespace vorbhost
