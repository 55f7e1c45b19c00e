// Arbitrary messages for processMessage, in process: the first byte picks the
// message name (one of the command names, or a name taken from the input),
// the second the structure's version and flags, the rest is the payload. A
// few inputs finalize and initialize again in between.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "applet/entry/EntryPoints.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorbtest::IsolateProcess();
  std::atexit(vorbtest::CleanUpIsolation);
  initialize(kStartup, &kCallbacks);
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
    finalize("fuzz");
    initialize(kStartup, &kCallbacks);
  }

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

  ReleaseFnPtr release = nullptr;
  const char* reply = processMessage(&message, (bits & 128) != 0 ? nullptr : &release);
  if (reply != nullptr && release != nullptr) release(reply);
  return 0;
}
