#include "host/TestHost.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace vorbhost {
namespace {

// Claimed by the constructor and cleared by the destructor of the host that claimed it. The static
// callbacks reach their object through it and answer null, false or 0 while it is empty.
std::atomic<TestHost*> gActiveHost{nullptr};

// Calls into the library in progress on this thread, and whether this thread
// is already delivering queued messages.
thread_local int tDepth = 0;
thread_local bool tDelivering = false;

// Counts by scope, so the depth also drops on an early return or an exception. A direct call runs
// at depth 1, and a Process made from inside the send callback runs at depth 2.
struct DepthGuard {
  DepthGuard() { ++tDepth; }
  ~DepthGuard() { --tDepth; }
};

// Copies a text the library handed over; a null pointer becomes "" and its
// field name is noted.
std::string Take(const char* text, const char* field, std::vector<std::string>& nulls) {
  // The noted name keeps null distinct from an empty text, so Deliver can later hand the library a
  // null pointer again.
  if (text == nullptr) {
    nulls.emplace_back(field);
    return std::string();
  }
  return std::string(text);
}

// Formats in two passes, one to measure and one to write. With the format "%d" and the value 57
// the first pass gives 2, the buffer gets 3 bytes, and the final resize drops the terminator. A
// formatting error gives an empty text.
std::string FormatMessage(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  va_list sizing;
  // Each pass needs its own copy, because vsnprintf leaves the list it has read in an
  // indeterminate state.
  va_copy(sizing, args);
  int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (length < 0) return std::string();
  std::string out(static_cast<size_t>(length) + 1, '\0');
  va_list writing;
  va_copy(writing, args);
  std::vsnprintf(&out[0], out.size(), format, writing);
  va_end(writing);
  out.resize(static_cast<size_t>(length));
  return out;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// The pointer is borrowed from the optional and holds only while that text lives unchanged.
const char* TextOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

// Reverses Take: a field noted as null becomes nothing again, while a text that was really empty
// stays empty.
std::optional<std::string> FieldOf(const SentMessage& m, const std::string& name,
                                   const std::string& value) {
  if (m.IsNull(name)) return std::nullopt;
  return value;
}

}  // namespace

bool SentMessage::IsNull(const std::string& field) const { return Contains(nullTexts, field); }
bool LogLine::IsNull(const std::string& field) const { return Contains(nullTexts, field); }

std::string EscapeXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string BuildStartupDocument(const StartupArguments& arguments) {
  std::string document = "<CommandLineArguments>";
  // A missing value adds no element, but an empty one adds an empty element. The name goes in
  // unescaped, so it must be a valid element name.
  auto add = [&document](const char* name, const std::optional<std::string>& value) {
    if (!value) return;
    document += std::string("<") + name + ">" + EscapeXml(*value) + "</" + name + ">";
  };
  add("appletID", arguments.appletID);
  add("appletVersion", arguments.appletVersion);
  add("appletInstanceID", arguments.appletInstanceID);
  add("appletDIR", arguments.appletDIR);
  add("isHighDPI", arguments.isHighDPI);
  document += "</CommandLineArguments>";
  return document;
}

// Holds what callbacks on other threads may touch. The library handle, the entry points and the
// start-up arguments stay outside it and are not covered by the mutex.
struct TestHost::State {
  // Not recursive: calling the library, an observer or a hook while holding it would deadlock as
  // soon as that code came back into the host.
  mutable std::mutex mutex;
  uint64_t sequence = 0;
  std::vector<SentMessage> messages;
  std::vector<LogLine> logLines;
  std::vector<DeliveredMessage> deliveries;
  std::deque<SentMessage> queue;
  DeliveryMode mode = DeliveryMode::Manual;
  // A second copy of the identity, kept here so that OnSend can compare against it under the
  // mutex.
  std::string appletID;
  std::string appletInstanceID;
  std::map<std::string, HostReply> replies;
  HostReply defaultReply;
  std::function<void(const SentMessage&)> sendHook;
  HostObserver* observer = nullptr;

  // Texts handed out without a release function live as long as the host.
  std::deque<std::string> keptReplyTexts;
  // Texts handed out with a release function, not yet given back.
  std::set<const char*> liveHostReplies;
  size_t hostRepliesReleased = 0;

  bool holdReplies = false;
  struct Held {
    const char* pointer;
    ReleaseFnPtr release;
  };
  // Replies waiting for ReleaseHeldReplies, each with the release function that came with it.
  std::vector<Held> heldReplies;
  size_t libraryRepliesReleased = 0;
  std::vector<std::string> problems;

  // The caller must hold the mutex. Messages, log lines and deliveries draw on this one counter,
  // so their numbers can be compared across the three lists; the first is 1.
  uint64_t Next() { return ++sequence; }
};

TestHost::TestHost() : state_(new State) {
  TestHost* expected = nullptr;
  // The exchange succeeds only when no host is registered, so of two hosts built at the same time
  // just one becomes active.
  active_ = gActiveHost.compare_exchange_strong(expected, this);
}

TestHost::~TestHost() {
  Unload();
  ReleaseHeldReplies();
  {
    std::lock_guard<std::mutex> guard(state_->mutex);
    // These were allocated in OnSend and never given back. They are freed after the unload, when
    // the library's code can no longer read them.
    for (const char* text : state_->liveHostReplies) std::free(const_cast<char*>(text));
    state_->liveHostReplies.clear();
  }
  // Cleared last, so a callback made while the library is being unloaded still finds this host and
  // its state.
  if (active_) gActiveHost.store(nullptr);
}

bool TestHost::Load(const std::string& libraryPath) {
  if (!active_) {
    error_ = "another TestHost is active in this process";
    return false;
  }
  if (handle_ != nullptr) {
    error_ = "a library is loaded already";
    return false;
  }
  // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
  // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
  // afterwards.
  void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Read once into a variable, because dlerror clears the error as it returns it.
    const char* reason = dlerror();
    error_ = "cannot load " + libraryPath + ": " + (reason ? reason : "unknown reason");
    return false;
  }
  void* init = dlsym(handle, "initialize");
  void* process = dlsym(handle, "processMessage");
  void* fini = dlsym(handle, "finalize");
  if (init == nullptr || process == nullptr || fini == nullptr) {
    error_ = libraryPath + " lacks the entry point";
    if (init == nullptr) error_ += " initialize";
    if (process == nullptr) error_ += " processMessage";
    if (fini == nullptr) error_ += " finalize";
    dlclose(handle);
    return false;
  }
  // Members change only after all three symbols are found, so a failed load leaves the host
  // unloaded and a later Load may try again.
  handle_ = handle;
  initialize_ = reinterpret_cast<InitializeFnPtr>(init);
  processMessage_ = reinterpret_cast<ProcessMessageFnPtr>(process);
  finalize_ = reinterpret_cast<FinalizeFnPtr>(fini);
  error_.clear();
  return true;
}

void TestHost::Unload() {
  if (handle_ == nullptr) return;
  // Held replies must go back while their release functions are still mapped.
  ReleaseHeldReplies();
  dlclose(handle_);
  // The null entry points send later calls down their not-loaded paths. Records and queued
  // messages are kept.
  handle_ = nullptr;
  initialize_ = nullptr;
  processMessage_ = nullptr;
  finalize_ = nullptr;
}

bool TestHost::loaded() const { return handle_ != nullptr; }

InitializationStructure TestHost::Callbacks() {
  InitializationStructure init;
  // Zeroing first gives a defined value to whatever the two assignments below do not set.
  std::memset(&init, 0, sizeof init);
  init.sendMessageFnPtr = &TestHost::SendCallback;
  init.logMessageFnPtr = &TestHost::LogCallback;
  return init;
}

int TestHost::Initialize(const StartupArguments& arguments) {
  startup_ = arguments;
  {
    // Stored before the call, because the library may already send messages to itself from inside
    // initialize, and OnSend has to recognise them. A missing ID is kept as an empty text.
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->appletID = arguments.appletID.value_or("");
    state_->appletInstanceID = arguments.appletInstanceID.value_or("");
  }
  // The document and the callback structure are locals, so the pointers handed over are valid only
  // until initialize returns.
  std::string document = BuildStartupDocument(arguments);
  InitializationStructure init = Callbacks();
  return InitializeWith(document.c_str(), &init);
}

// Leaves the stored identity alone, so the applet's own messages are still matched against the
// last Initialize.
int TestHost::InitializeWith(const char* document, const InitializationStructure* init) {
  if (initialize_ == nullptr) return 0;
  DepthGuard depth;
  return initialize_(document, init);
}

int TestHost::Finalize(const char* text) {
  if (finalize_ == nullptr) return 0;
  DepthGuard depth;
  return finalize_(text);
}

// An ID missing from the start-up arguments becomes an empty text here, not a null pointer. Fields
// not set below keep the defaults of HostMessage.
HostMessage TestHost::MessageTo(const std::string& name, const std::string& payload) const {
  HostMessage m;
  m.targetType = std::string("Applet");
  m.targetID = startup_.appletID.value_or("");
  m.targetVersion = startup_.appletVersion.value_or("");
  m.targetInstanceID = startup_.appletInstanceID.value_or("");
  m.sourceID = std::string("com.zorvan.TestCaller");
  m.sourceVersion = std::string("1.0");
  m.sourceInstanceID = std::string("caller-1");
  m.message = name;
  m.xmlData = payload;
  return m;
}

// The flat structure borrows its texts from the message, which must stay unchanged until the call
// returns.
LibraryReply TestHost::Process(const HostMessage& message, bool withSlot) {
  MessageStruct flat;
  std::memset(&flat, 0, sizeof flat);
  flat.version = message.version;
  flat.targetType = TextOrNull(message.targetType);
  flat.targetID = TextOrNull(message.targetID);
  flat.targetVersion = TextOrNull(message.targetVersion);
  flat.targetInstanceID = TextOrNull(message.targetInstanceID);
  flat.sourceID = TextOrNull(message.sourceID);
  flat.sourceVersion = TextOrNull(message.sourceVersion);
  flat.sourceInstanceID = TextOrNull(message.sourceInstanceID);
  flat.message = TextOrNull(message.message);
  flat.xmlData = TextOrNull(message.xmlData);
  flat.requestID = TextOrNull(message.requestID);
  flat.isAsync = message.isAsync;
  flat.enableLog = message.enableLog;
  flat.mainThread = message.mainThread;
  flat.isMsgExternal = message.isMsgExternal;
  return ProcessRaw(&flat, withSlot);
}

LibraryReply TestHost::ProcessRaw(const MessageStruct* message, bool withSlot) {
  if (processMessage_ == nullptr) {
    LibraryReply none;
    none.isNull = true;
    return none;
  }
  // Starts as null so that a library which leaves the slot untouched is read as having returned a
  // text that needs no release.
  ReleaseFnPtr release = nullptr;
  const char* reply;
  {
    // The guard ends with this block. If it lasted longer, the depth check below would see at
    // least 1 and queued messages would never be delivered after the return.
    DepthGuard depth;
    reply = processMessage_(message, withSlot ? &release : nullptr);
  }
  LibraryReply result = TakeReply(reply, release);
  DeliveryMode mode;
  {
    std::lock_guard<std::mutex> guard(state_->mutex);
    mode = state_->mode;
  }
  // Only the outermost call on a thread delivers. A Process made from a send hook sees depth 1 and
  // leaves the queue to the outer call; one made by DeliverQueued leaves it to the loop already
  // running.
  if (mode == DeliveryMode::AfterReturn && tDepth == 0 && !tDelivering) DeliverQueued();
  return result;
}

LibraryReply TestHost::TakeReply(const char* reply, ReleaseFnPtr release) {
  LibraryReply result;
  result.pointer = reply;
  result.isNull = reply == nullptr;
  // Copied before any release, since the pointer may dangle afterwards.
  if (reply != nullptr) result.text = reply;
  result.withRelease = release != nullptr;
  if (reply == nullptr || release == nullptr) return result;
  {
    std::lock_guard<std::mutex> guard(state_->mutex);
    // A held reply still belongs to the host, so seeing its address again means the library reused
    // memory it had not got back.
    for (const State::Held& held : state_->heldReplies)
      if (held.pointer == reply)
        state_->problems.push_back("the library handed out a reply it had not got back: \"" +
                                   result.text + "\"");
    if (state_->holdReplies) {
      state_->heldReplies.push_back({reply, release});
      return result;
    }
  }
  result.released = true;
  // Called without the mutex, because the release function may log and LogCallback takes the same
  // mutex.
  result.releaseResult = release(reply);
  std::lock_guard<std::mutex> guard(state_->mutex);
  ++state_->libraryRepliesReleased;
  if (!result.releaseResult)
    state_->problems.push_back("a release function of the library returned false for \"" +
                               result.text + "\"");
  return result;
}

void TestHost::SetHoldReplies(bool hold) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  // Turning hold off does not release replies already held; they wait for ReleaseHeldReplies.
  state_->holdReplies = hold;
}

void TestHost::ReleaseHeldReplies() {
  std::vector<State::Held> held;
  {
    std::lock_guard<std::mutex> guard(state_->mutex);
    // The list is taken out under the mutex and worked through without it, so a release function
    // may call back into the host.
    held.swap(state_->heldReplies);
  }
  for (const State::Held& h : held) {
    // Copied first, because the text is needed for the report after its memory has been given
    // back.
    std::string text = h.pointer;
    bool ok = h.release(h.pointer);
    std::lock_guard<std::mutex> guard(state_->mutex);
    ++state_->libraryRepliesReleased;
    if (!ok)
      state_->problems.push_back("a release function of the library returned false for \"" + text +
                                 "\"");
  }
}

std::string TestHost::CheckReleases() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  std::string report;
  for (const std::string& problem : state_->problems) report += problem + "\n";
  if (!state_->heldReplies.empty())
    report +=
        std::to_string(state_->heldReplies.size()) + " reply(ies) of the library not released\n";
  if (!state_->liveHostReplies.empty())
    report += std::to_string(state_->liveHostReplies.size()) +
              " host reply(ies) handed out with a release function not released by the library\n";
  return report;
}

// Counts calls of the library's release functions, including those that returned false.
size_t TestHost::libraryRepliesReleased() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->libraryRepliesReleased;
}

// Counts successful releases only; a pointer the host did not hold is reported as a problem
// instead.
size_t TestHost::hostRepliesReleased() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->hostRepliesReleased;
}

size_t TestHost::hostRepliesOutstanding() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->liveHostReplies.size();
}

void TestHost::SetReply(const std::string& messageName, const HostReply& reply) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  // Replaces an earlier reply for the same name, which is matched exactly.
  state_->replies[messageName] = reply;
}

void TestHost::SetDefaultReply(const HostReply& reply) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->defaultReply = reply;
}

void TestHost::SetSendHook(std::function<void(const SentMessage&)> hook) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->sendHook = std::move(hook);
}

void TestHost::SetDeliveryMode(DeliveryMode mode) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  // Messages already queued stay queued. After a switch to AfterReturn they go out when the next
  // outermost Process returns.
  state_->mode = mode;
}

void TestHost::SetObserver(HostObserver* observer) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  // Kept as a plain pointer, so the observer must outlive the calls that may report to it.
  state_->observer = observer;
}

size_t TestHost::queuedCount() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->queue.size();
}

size_t TestHost::DeliverQueued(size_t limit) {
  // Saved and restored, so a nested DeliverQueued does not clear the flag while the outer loop is
  // still running.
  bool wasDelivering = tDelivering;
  tDelivering = true;
  size_t delivered = 0;
  // Messages queued during a delivery join the end and are reached by this same loop. The limit
  // stops a message that keeps queuing another; what is left stays in the queue.
  while (delivered < limit) {
    SentMessage next;
    {
      // The mutex covers only the removal, because the delivery calls the library, which may queue
      // more.
      std::lock_guard<std::mutex> guard(state_->mutex);
      if (state_->queue.empty()) break;
      next = std::move(state_->queue.front());
      state_->queue.pop_front();
    }
    Deliver(next, false);
    ++delivered;
  }
  tDelivering = wasDelivering;
  return delivered;
}

void TestHost::Deliver(const SentMessage& message, bool reentrant) {
  HostMessage back;
  back.version = message.version;
  back.targetType = FieldOf(message, "targetType", message.targetType);
  back.targetID = FieldOf(message, "targetID", message.targetID);
  back.targetVersion = FieldOf(message, "targetVersion", message.targetVersion);
  back.targetInstanceID = FieldOf(message, "targetInstanceID", message.targetInstanceID);
  back.sourceID = FieldOf(message, "sourceID", message.sourceID);
  back.sourceVersion = FieldOf(message, "sourceVersion", message.sourceVersion);
  back.sourceInstanceID = FieldOf(message, "sourceInstanceID", message.sourceInstanceID);
  back.message = FieldOf(message, "message", message.message);
  back.xmlData = FieldOf(message, "xmlData", message.xmlData);
  back.requestID = FieldOf(message, "requestID", message.requestID);
  back.isAsync = message.isAsync;
  back.enableLog = message.enableLog;
  back.mainThread = message.mainThread;
  back.isMsgExternal = message.isMsgExternal;
  DeliveredMessage record;
  record.reply = Process(back);
  record.message = message;
  record.reentrant = reentrant;
  HostObserver* observer;
  {
    std::lock_guard<std::mutex> guard(state_->mutex);
    record.sequence = state_->Next();
    state_->deliveries.push_back(record);
    observer = state_->observer;
  }
  if (observer != nullptr) observer->OnDelivered(record);
}

bool TestHost::IsAppletsOwn(const SentMessage& message) const {
  return message.isAsync != 0 && message.targetType == "Applet" &&
         message.targetID == state_->appletID &&
         message.targetInstanceID == state_->appletInstanceID;
}

const char* TestHost::SendCallback(MessageStruct* message, ReleaseFnPtr* release) {
  TestHost* host = gActiveHost.load();
  if (host == nullptr || message == nullptr) return nullptr;
  return host->OnSend(message, release);
}

// Copies the message, records it, tells the observer, runs the hook, makes a re-entrant delivery
// if due, and only then chooses the reply.
const char* TestHost::OnSend(MessageStruct* message, ReleaseFnPtr* release) {
  SentMessage copy;
  copy.version = message->version;
  std::vector<std::string>& nulls = copy.nullTexts;
  copy.targetType = Take(message->targetType, "targetType", nulls);
  copy.targetID = Take(message->targetID, "targetID", nulls);
  copy.targetVersion = Take(message->targetVersion, "targetVersion", nulls);
  copy.targetInstanceID = Take(message->targetInstanceID, "targetInstanceID", nulls);
  copy.sourceID = Take(message->sourceID, "sourceID", nulls);
  copy.sourceVersion = Take(message->sourceVersion, "sourceVersion", nulls);
  copy.sourceInstanceID = Take(message->sourceInstanceID, "sourceInstanceID", nulls);
  copy.message = Take(message->message, "message", nulls);
  copy.xmlData = Take(message->xmlData, "xmlData", nulls);
  // Below version 2 the field is not read and not noted as null, so a later delivery passes an
  // empty text for it.
  if (message->version >= 2) copy.requestID = Take(message->requestID, "requestID", nulls);
  copy.isAsync = message->isAsync;
  copy.enableLog = message->enableLog;
  copy.mainThread = message->mainThread;
  copy.isMsgExternal = message->isMsgExternal;
  // The count belongs to the thread, so a message sent from a thread the library started itself
  // shows 0.
  copy.depth = tDepth;

  bool deliverNow = false;
  HostObserver* observer;
  std::function<void(const SentMessage&)> hook;
  {
    // Numbering, recording and queuing share one lock, so messages from several threads are queued
    // in the order they are recorded.
    std::lock_guard<std::mutex> guard(state_->mutex);
    copy.sequence = state_->Next();
    state_->messages.push_back(copy);
    if (IsAppletsOwn(copy)) {
      if (state_->mode == DeliveryMode::Reentrant)
        deliverNow = true;
      else
        state_->queue.push_back(copy);
    }
    observer = state_->observer;
    // A copy, so the hook can replace itself through SetSendHook while it runs.
    hook = state_->sendHook;
  }
  if (observer != nullptr) observer->OnMessage(copy);
  if (hook) hook(copy);
  if (deliverNow) Deliver(copy, true);

  std::lock_guard<std::mutex> guard(state_->mutex);
  // Looked up after the hook and the delivery, so a SetReply made by either already applies to
  // this message. The reference below is valid while the mutex is held.
  auto chosen = state_->replies.find(copy.message);
  const HostReply& reply = chosen != state_->replies.end() ? chosen->second : state_->defaultReply;
  if (!reply.text) return nullptr;
  // Without a slot to put the release function in, the reply falls back to a text kept by the
  // host.
  if (reply.withRelease && release != nullptr) {
    // One byte more for the terminator. Allocated with malloc because ReleaseHostReply gives it
    // back with free.
    char* text = static_cast<char*>(std::malloc(reply.text->size() + 1));
    if (text == nullptr) return nullptr;
    std::memcpy(text, reply.text->c_str(), reply.text->size() + 1);
    state_->liveHostReplies.insert(text);
    *release = &TestHost::ReleaseHostReply;
    return text;
  }
  // A deque leaves its existing elements in place when one is added at the end, so pointers handed
  // out earlier stay valid.
  state_->keptReplyTexts.push_back(*reply.text);
  return state_->keptReplyTexts.back().c_str();
}

bool TestHost::ReleaseHostReply(const char* text) {
  TestHost* host = gActiveHost.load();
  if (host == nullptr) return false;
  std::lock_guard<std::mutex> guard(host->state_->mutex);
  // Erasing from the set doubles as the ownership check: an unknown or already released pointer is
  // reported and never reaches free.
  if (host->state_->liveHostReplies.erase(text) == 0) {
    host->state_->problems.push_back(
        "the library released a host reply that it did not hold (twice, or never handed out)");
    return false;
  }
  ++host->state_->hostRepliesReleased;
  std::free(const_cast<char*>(text));
  return true;
}

int TestHost::LogCallback(int level, const char* module, const char* component, const char* text1,
                          const char* text2, const char* format, ...) {
  LogLine line;
  line.level = level;
  line.module = Take(module, "module", line.nullTexts);
  line.component = Take(component, "component", line.nullTexts);
  line.text1 = Take(text1, "text1", line.nullTexts);
  line.text2 = Take(text2, "text2", line.nullTexts);
  line.format = Take(format, "format", line.nullTexts);
  va_list args;
  va_start(args, format);
  // Formatted before the mutex is taken, while the variadic arguments are still available.
  line.message = FormatMessage(format, args);
  va_end(args);
  line.depth = tDepth;

  TestHost* host = gActiveHost.load();
  if (host == nullptr) return 0;
  HostObserver* observer;
  {
    std::lock_guard<std::mutex> guard(host->state_->mutex);
    // Number and position are taken under one lock, so the list stays in sequence order when
    // several threads log.
    line.sequence = host->state_->Next();
    host->state_->logLines.push_back(line);
    observer = host->state_->observer;
  }
  if (observer != nullptr) observer->OnLogLine(line);
  return 0;
}

std::vector<SentMessage> TestHost::messages() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  // Returns a copy made under the mutex, so the caller can read it while the library goes on
  // sending.
  return state_->messages;
}

std::vector<SentMessage> TestHost::MessagesNamed(const std::string& name) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  std::vector<SentMessage> named;
  for (const SentMessage& m : state_->messages)
    if (m.message == name) named.push_back(m);
  return named;
}

std::vector<LogLine> TestHost::logLines() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->logLines;
}

std::vector<DeliveredMessage> TestHost::deliveries() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->deliveries;
}

// The sequence counter is not reset, so records made later still get higher numbers than the
// cleared ones.
void TestHost::ClearRecords() {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->messages.clear();
  state_->logLines.clear();
  state_->deliveries.clear();
}

}  // namespace vorbhost
