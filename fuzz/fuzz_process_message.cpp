// Arbitrary messages for processMessage, in process: the first byte picks the
// message name (one of the command names, or a name taken from the input),
// the second the structure's version and flags, the rest is the payload. A
// few inputs finalize and initialize again in between.
//
// "$S" in a payload stands for the ID of the session opened last, so that the
// commands reach a session (fuzz/process_message.dict lists the commands and
// their elements). No request can reach a server: every URL goes through a
// proxy on a loopback port that refuses connections, and the time-out is one
// second.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "applet/entry/EntryPoints.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestEnv.h"

namespace {

// Formats every line, so that a format taken from a message would show.
int FormatLogLine(int, const char*, const char*, const char*, const char*, const char* format,
                  ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  return 0;
}

const char* AnswerNothing(MessageStruct*, ReleaseFnPtr* release) {
  *release = nullptr;
  return nullptr;
}

const char kStartup[] =
    "<CommandLineArguments><appletID>com.zorvan.QLTSignIn</appletID>"
    "<appletVersion>9.0.1.57</appletVersion><appletInstanceID>QLTSignIn-1</appletInstanceID>"
    "<appletDIR>/opt/Zorvan/QLTSignIn</appletDIR><isHighDPI>0</isHighDPI>"
    "</CommandLineArguments>";

const InitializationStructure kCallbacks{0, AnswerNothing, FormatLogLine, 0, 0};

const char* const kNames[] = {"OpenSession",
                              "SignOutUser",
                              "FetchUserCredentials",
                              "AuthenticateQLTUserAsync",
                              "AuthorizeQLTUser",
                              "CloseSession",
                              "SigningOut"};

// The sessions opened, oldest first, a few at most; some may be closed already.
std::deque<std::string> gSessions;
constexpr size_t kMostSessions = 8;
std::unique_ptr<vorbtest::RefusingLoopbackPort> gNoProxy;

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
    text.replace(at, what.size(), with);
  return text;
}

std::string Send(const std::string& name, const std::string& payload, uint8_t bits) {
  MessageStruct message{};
  message.version = (bits & 1) != 0 ? 2 : 1;
  message.targetType = "Applet";
  message.targetID = "com.zorvan.QLTSignIn";
  message.targetVersion = "9.0.1.57";
  message.targetInstanceID = (bits & 2) != 0 ? "QLTSignIn-1" : "";
  message.sourceID = "com.zorvan.Caller";
  message.sourceVersion = "1.0";
  message.sourceInstanceID = "caller-1";
  message.message = name.c_str();
  message.xmlData = payload.c_str();
  message.isAsync = (bits >> 2) & 1;
  message.enableLog = (bits >> 3) & 1;
  message.mainThread = (bits >> 4) & 1;
  message.requestID = (bits & 32) != 0 ? nullptr : "request-1";
  message.isMsgExternal = (bits >> 6) & 1;

  // An "OpenSession" always gets a release slot: without one its reply, and
  // with it the ID of the session to close again, would be lost.
  const bool withSlot = (bits & 128) == 0 || name == "OpenSession";
  ReleaseFnPtr release = nullptr;
  const char* reply = processMessage(&message, withSlot ? &release : nullptr);
  std::string text = reply != nullptr ? reply : "";
  if (reply != nullptr && release != nullptr) release(reply);
  return text;
}

// A session ID in a reply joins gSessions; beyond a few, the oldest is closed.
void Remember(const std::string& reply) {
  size_t start = reply.find("<sessionID>");
  size_t end = reply.find("</sessionID>");
  if (start == std::string::npos || end == std::string::npos || end < start) return;
  start += 11;
  gSessions.push_back(reply.substr(start, end - start));
  if (gSessions.size() > kMostSessions) {
    Send("CloseSession", "<zelArgs><sessionID>" + gSessions.front() + "</sessionID></zelArgs>", 3);
    gSessions.pop_front();
  }
}

// finalize drops open sessions without releasing them; close them first.
void CloseAll() {
  for (const std::string& id : gSessions)
    Send("CloseSession", "<zelArgs><sessionID>" + id + "</sessionID></zelArgs>", 3);
  gSessions.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorbtest::IsolateProcess();
  std::atexit(vorbtest::CleanUpIsolation);
  gNoProxy = std::make_unique<vorbtest::RefusingLoopbackPort>();
  const std::string proxy = "http://127.0.0.1:" + std::to_string(gNoProxy->port());
  if (gNoProxy->port() <= 0) std::abort();
  setenv("http_proxy", proxy.c_str(), 1);
  setenv("https_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  setenv("VORB_QLT_REQUEST_TIMEOUT", "1", 1);
  initialize(kStartup, &kCallbacks);
  // Before the processor goes at exit, so that no session is left unreleased.
  std::atexit(CloseAll);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const uint8_t pick = data[0];
  const uint8_t bits = data[1];
  std::string name;
  std::string payload = input;
  constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
  if (pick < kNameCount) {
    name = kNames[pick];
  } else {
    size_t end = input.find('\n');
    name = input.substr(0, end);
    payload = end == std::string::npos ? "" : input.substr(end + 1);
  }
  if (pick == 0xFF) {
    CloseAll();
    finalize("fuzz");
    initialize(kStartup, &kCallbacks);
  }
  if (!gSessions.empty()) payload = Replaced(payload, "$S", gSessions.back());
  // A session that an input closes stays listed: closing it again is harmless.
  Remember(Send(name, payload, bits));
  return 0;
}
