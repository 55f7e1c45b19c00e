#include "applet/processor/KeyfoldBLMessageProcessor.h"

#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "applet/entry/AppletGlobals.h"
#include "applet/osutil/KeyfoldOSUtilities.h"
#include "qltsignin/ResultStatus.h"
#include "utils/logging/LogLevel.h"
#include "utils/strings/StringUtils.h"
#include "utils/xml/XMLParser.h"

namespace {

using SignInSessionNS::SignInSession;

// Status codes of the processor's result documents.
constexpr int kStatusDone = QLT_STATUS_OK;
constexpr int kStatusBadPayload = QLT_STATUS_BAD_INPUT;
constexpr int kStatusNoSession = QLT_STATUS_NOT_CREATED;
constexpr int kStatusUnknownSession = QLT_STATUS_NO_SUCH_SESSION;
constexpr int kStatusNotSafeToRelease = QLT_STATUS_NOT_RELEASED;

// These words are complete replies and differ in case on purpose of use: SigningOut answers
// "Success", the authenticate and authorize handlers "success". A receiver that compares text
// exactly would notice a change.
const char kSuccess[] = "success";
const char kSuccessCapital[] = "Success";
const char kFailure[] = "Failure";

// A payload read for a handler: the values of the queries in the order asked,
// and the starting status (1 when the payload did not parse or a required
// value is missing or empty).
struct Arguments {
  std::vector<std::string> values;
  int status = kStatusDone;
};

Arguments ReadArguments(const std::string& xml, const std::vector<const char*>& queries) {
  Arguments arguments;
  VORBUtils::XMLParser parser;
  bool parsed = parser.initWithXMLString(xml);
  if (!parsed) arguments.status = kStatusBadPayload;
  for (const char* query : queries) {
    std::string value;
    // The parser is not queried after a failed parse; each value then stays empty and the status
    // is already 1.
    bool found = parsed && parser.stringValueForXQuery(query, value);
    if (!found || value.empty()) arguments.status = kStatusBadPayload;
    // Pushed even when the value is missing, so values[i] always belongs to queries[i] and a
    // handler can index without checking the size.
    arguments.values.push_back(value);
  }
  return arguments;
}

// `result` with `status` and, when sessionID is given, `sessionID`.
ProcessMessageOutput ResultDocument(int status, const std::string* sessionID = nullptr) {
  VORBUtils::XMLParser parser;
  void* root = nullptr;
  std::string xml;
  // If the document cannot be built, xml stays empty and the reply carries no data, not even the
  // status. Normally status 17 yields a result element with one status child holding 17.
  if (parser.initWithXMLString("<result/>") && parser.getRootNode(root)) {
    parser.addChildToNode("status", StringUtils::IntToNativeString(status), root);
    if (sessionID != nullptr) parser.addChildToNode("sessionID", *sessionID, root);
    parser.getXMLString(xml);
  }
  return ProcessMessageOutput(xml);
}

using CommandEntry = ProcessMessageManager::PayloadFunctionMapper::ClassData;

template <typename Handler>
CommandEntry Entry(Handler handler) {
  CommandEntry data;
  data.method =
      static_cast<ProcessMessageOutput (ProcessMessageManager::*)(const std::string&)>(handler);
  data.object = nullptr;
  return data;
}

}  // namespace

// Marks a session as inside one of its own operations for the scope; the
// caller holds sessionLock for the whole scope. Touches only the processor's
// bookkeeping, never the session, so it is safe after a send that re-entered.
class KeyfoldBLMessageProcessor::OperationScope {
 public:
  OperationScope(KeyfoldBLMessageProcessor& processor, const SignInSession* session)
      : processor(processor), session(session) {
    // Counts instead of setting a flag because scopes can nest for one session. With two, the
    // count goes 1, 2, then back to 1 when the inner one ends, and the session still counts as
    // busy until the outer one ends.
    ++processor.sessionsInOperation[session];
  }
  ~OperationScope() {
    auto found = processor.sessionsInOperation.find(session);
    if (found != processor.sessionsInOperation.end() && --found->second <= 0) {
      // The entry is removed at zero because CloseSession tests only whether an entry exists, not
      // its number.
      processor.sessionsInOperation.erase(found);
    }
  }
  // A copy would run the destructor twice for a single increment and mark a busy session as idle
  // too early.
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  KeyfoldBLMessageProcessor& processor;
  const SignInSession* session;
};

template <typename Operation>
bool KeyfoldBLMessageProcessor::RunInSession(const std::string& sessionID, Operation operation) {
  PlatformLock::Guard guard(sessionLock);
  SignInSession* session = GetSignInSessionForGUID(sessionID);
  if (session == nullptr) return false;
  OperationScope scope(*this, session);
  operation(*session);
  return true;
}

KeyfoldBLMessageProcessor* KeyfoldBLMessageProcessor::GetInstance() {
  // Constructed once, on the first call, even when several threads arrive together. The object
  // belongs to this function, so callers must not delete it.
  static KeyfoldBLMessageProcessor processor;
  return &processor;
}

// The lock is made usable before any thread can reach the processor, so a
// message that arrives while the first initialize runs never meets it half made.
KeyfoldBLMessageProcessor::KeyfoldBLMessageProcessor() { sessionLock.init(); }

KeyfoldBLMessageProcessor::~KeyfoldBLMessageProcessor() { sessions.clear(); }

int KeyfoldBLMessageProcessor::initialize(const std::string& startup,
                                          const InitializationStructure* init) {
  if (ProcessMessageManager::initialize(startup, init) == 0) return 0;
  if (!sessionLock.isInitialized()) sessionLock.init();
  RegisterCommands();
  PlatformLock::Guard guard(sessionLock);
  sessions.clear();
  return 1;
}

// The entries are written only when one of them differs from what the map
// holds, so a repeated initialize does not hold off the readers.
void KeyfoldBLMessageProcessor::RegisterCommands() {
  const std::pair<const char*, CommandEntry> commands[] = {
      {"OpenSession", Entry(&KeyfoldBLMessageProcessor::OpenSession)},
      {"SignOutUser", Entry(&KeyfoldBLMessageProcessor::SignOutUser)},
      {"FetchUserCredentials", Entry(&KeyfoldBLMessageProcessor::FetchUserCredentials)},
      {"AuthenticateQLTUserAsync", Entry(&KeyfoldBLMessageProcessor::AuthenticateQLTUserAsync)},
      {"AuthorizeQLTUser", Entry(&KeyfoldBLMessageProcessor::AuthorizeQLTUser)},
      {"CloseSession", Entry(&KeyfoldBLMessageProcessor::CloseSession)},
      {"SigningOut", Entry(&KeyfoldBLMessageProcessor::SigningOut)},
  };
  {
    std::shared_lock<ReadMostlyLock> state(AppletStateLock());
    bool registered = true;
    for (const auto& command : commands) {
      auto found = mFunctionMapper.find(command.first);
      registered = registered && found != mFunctionMapper.end() &&
                   found->second.method == command.second.method &&
                   found->second.object == command.second.object;
    }
    if (registered) return;
  }
  std::lock_guard<ReadMostlyLock> state(AppletStateLock());
  for (const auto& command : commands) mFunctionMapper[command.first] = command.second;
}

int KeyfoldBLMessageProcessor::finalize(const std::string&) {
  // Waits for an operation that another thread is running under the lock before the map is
  // emptied.
  PlatformLock::Guard guard(sessionLock);
  sessions.clear();
  return 1;
}

ProcessMessageOutput KeyfoldBLMessageProcessor::OpenSession(const std::string& xml) {
  Arguments arguments =
      ReadArguments(xml, {"//zelArgs/sessionType", "//zelArgs/callerID", "//zelArgs/callerVersion",
                          "//zelArgs/callerInstanceID", "//zelArgs/callerType"});
  std::string sessionID;
  if (arguments.status == kStatusDone) {
    PlatformLock::Guard guard(sessionLock);
    SignInSession_Type type = static_cast<SignInSession_Type>(
        StringUtils::NativeStringToInt(arguments.values[0], nullptr));
    SignInSession* session = SignInSession::GetInstance(type, xml);
    if (session == nullptr) {
      arguments.status = kStatusNoSession;
    } else {
      KeyfoldOSUtilities::utilGetUUIDString(sessionID);
      sessions[sessionID] = session;
    }
  }
  return arguments.status == kStatusDone ? ResultDocument(arguments.status, &sessionID)
                                         : ResultDocument(arguments.status);
}

ProcessMessageOutput KeyfoldBLMessageProcessor::SignOutUser(const std::string& xml) {
  Arguments arguments = ReadArguments(xml, {"//zelArgs/sessionID"});
  if (arguments.status == kStatusDone &&
      !RunInSession(arguments.values[0],
                    [&](SignInSession& session) { arguments.status = session.SignOutUser(xml); })) {
    arguments.status = kStatusUnknownSession;
  }
  return ResultDocument(arguments.status);
}

ProcessMessageOutput KeyfoldBLMessageProcessor::FetchUserCredentials(const std::string& xml) {
  Arguments arguments = ReadArguments(xml, {"//zelArgs/sessionID"});
  if (arguments.status == kStatusDone &&
      !RunInSession(arguments.values[0], [&](SignInSession& session) {
        std::string userName;
        std::string password;
        arguments.status = session.FetchUserCredentials(xml, userName, password);
      })) {
    arguments.status = kStatusUnknownSession;
  }
  return ResultDocument(arguments.status);
}

ProcessMessageOutput KeyfoldBLMessageProcessor::AuthenticateQLTUserAsync(const std::string& xml) {
  std::string sessionID;
  {
    VORBUtils::XMLParser parser;
    if (!parser.initWithXMLString(xml)) {
      AppletLog(vorb::ERROR, kModuleName, "AuthenticateQLTUserAsync::XML INIT FAILED..inXMLData=>");
      return ProcessMessageOutput(kFailure);
    }
    if (!parser.stringValueForXQuery("//zelArgs/sessionID", sessionID) || sessionID.empty()) {
      AppletLog(vorb::ERROR, kModuleName,
                "AuthenticateQLTUserAsync::session could not be retrieved");
      return ProcessMessageOutput(kFailure);
    }
  }
  RunInSession(sessionID, [&](SignInSession& session) { session.AuthenticateQLTUserAsync(xml); });
  return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput KeyfoldBLMessageProcessor::AuthorizeQLTUser(const std::string& xml) {
  std::string sessionID;
  {
    VORBUtils::XMLParser parser;
    if (!parser.initWithXMLString(xml)) {
      AppletLog(vorb::ERROR, kModuleName, "AuthorizeQLTUser::XML INIT FAILED..inXMLData=>");
      return ProcessMessageOutput(kFailure);
    }
    parser.stringValueForXQuery("//sessionID", sessionID);
  }
  RunInSession(sessionID, [&](SignInSession& session) { session.AuthorizeQLTUser(xml); });
  return ProcessMessageOutput(kSuccess);
}

ProcessMessageOutput KeyfoldBLMessageProcessor::CloseSession(const std::string& xml) {
  Arguments arguments = ReadArguments(xml, {"//zelArgs/sessionID"});
  if (arguments.status == kStatusDone) {
    PlatformLock::Guard guard(sessionLock);
    auto found = sessions.find(arguments.values[0]);
    // The tests run from cheapest knowledge to the session itself: an unknown identifier gives 17,
    // a session with a running operation gives 19 without being called, and only an idle one is
    // asked whether it can be released.
    if (found == sessions.end() || found->second == nullptr) {
      arguments.status = kStatusUnknownSession;
    } else if (sessionsInOperation.count(found->second) != 0 ||
               !found->second->IsSafeToReleaseRef()) {
      arguments.status = kStatusNotSafeToRelease;
    } else {
      // The pointer is copied out first because erasing the entry invalidates the iterator. The
      // map entry and activeSession are both cleared before the release, so neither refers to a
      // session that has been given back.
      SignInSession* session = found->second;
      sessions.erase(found);
      if (activeSession == session) activeSession = nullptr;
      SignInSession::ReleaseInstance(&session);
    }
  }
  return ResultDocument(arguments.status);
}

ProcessMessageOutput KeyfoldBLMessageProcessor::SigningOut(const std::string&) {
  return ProcessMessageOutput(kSuccessCapital);
}

void KeyfoldBLMessageProcessor::SetSignInSessionForGUID(const std::string& sessionID,
                                                        SignInSessionNS::SignInSession* session) {
  if (session == nullptr) return;
  // Replaces an existing entry for the same identifier without releasing the session it held. No
  // lock is taken here, so the caller must hold sessionLock.
  sessions[sessionID] = session;
}

SignInSessionNS::SignInSession* KeyfoldBLMessageProcessor::GetSignInSessionForGUID(
    const std::string& sessionID) const {
  // Relies on the caller holding sessionLock, as the handlers do, and the pointer may be used only
  // while that lock is held. An unknown identifier gives null and adds no entry, which indexing
  // with [] would do.
  auto found = sessions.find(sessionID);
  return found != sessions.end() ? found->second : nullptr;
}

void KeyfoldBLMessageProcessor::DeleteSignInSessionForGUID(const std::string& sessionID) {
  // Removes only the map entry; releasing the session is left to the caller, as CloseSession does
  // it.
  sessions.erase(sessionID);
}

std::string KeyfoldBLMessageProcessor::GetGUIDForSignInSession(
    const SignInSessionNS::SignInSession* session) const {
  std::string sessionID;
  if (session == nullptr) return sessionID;
  // The map is keyed by identifier, so finding one by session needs a full pass. There is no early
  // exit: for a session filed under several identifiers the last one visited is returned, and for
  // an unknown session the text stays empty.
  for (const auto& entry : sessions) {
    if (entry.second == session) sessionID = entry.first;
  }
  return sessionID;
}
