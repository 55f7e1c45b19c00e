// A small applet library for the host's own tests: the three entry points
// and a handful of commands that exercise every path of the host boundary.
//
//   Echo           allocated copy of the payload
//   Static         the static text "success"
//   Null           a null reply
//   Describe       allocated "name=value" lines of every field it received
//   Log            two log lines: one formatted with arguments, one with nulls
//   LogFromThread  one log line written on another thread
//   SendBack       a message to the caller ("FakeStatus"), then the
//                  asynchronous message "AsyncEcho" to itself; replies with
//                  what the host answered to the first
//   SendQuiet      a message to the caller with enableLog 0
//   Tell           a message to the caller named by the payload's first word,
//                  with the rest of the payload as its payload (a status
//                  message of the caller's choice); replies "told"
//   AsyncEcho      allocated "delivered <payload> at depth <n>"
//   BadRelease     allocated reply whose release function returns false
// Any other name gets "" without a release function; a structure with a null
// text gets "InvalidArguments"; without a release slot an allocated reply
// becomes "".

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "qltsignin/Export.h"
#include "qltsignin/HostInterface.h"

namespace {

LogMessageFnPtr gLog = nullptr;
SendMessageFnPtr gSend = nullptr;
std::string gAppletID;
std::string gAppletVersion;
std::string gAppletInstanceID;
thread_local int tDepth = 0;

std::mutex gLiveMutex;
std::set<const char*> gLive;

bool ReleaseText(const char* text) {
  if (text == nullptr) return true;
  std::lock_guard<std::mutex> guard(gLiveMutex);
  if (gLive.erase(text) == 0) return false;
  std::free(const_cast<char*>(text));
  return true;
}

bool ReleaseAndComplain(const char* text) {
  ReleaseText(text);
  return false;
}

// Without a release slot nobody could give a copy back: "" instead.
const char* Allocated(const std::string& text, ReleaseFnPtr* slot,
                      ReleaseFnPtr release = ReleaseText) {
  if (slot == nullptr) return "";
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  {
    std::lock_guard<std::mutex> guard(gLiveMutex);
    gLive.insert(copy);
  }
  *slot = release;
  return copy;
}

// The text of the first <name>...</name> of a document, unescaped only as far
// as the host's start-up document needs for these tests (not at all).
std::string Element(const std::string& document, const std::string& name) {
  std::string open = "<" + name + ">";
  size_t start = document.find(open);
  if (start == std::string::npos) return std::string();
  start += open.size();
  size_t end = document.find("</" + name + ">", start);
  return end == std::string::npos ? std::string() : document.substr(start, end - start);
}

std::string Show(const char* text) { return text ? text : "<null>"; }

std::string Describe(const MessageStruct& m) {
  std::string out;
  out += "version=" + std::to_string(m.version) + "\n";
  out += "targetType=" + Show(m.targetType) + "\n";
  out += "targetID=" + Show(m.targetID) + "\n";
  out += "targetVersion=" + Show(m.targetVersion) + "\n";
  out += "targetInstanceID=" + Show(m.targetInstanceID) + "\n";
  out += "sourceID=" + Show(m.sourceID) + "\n";
  out += "sourceVersion=" + Show(m.sourceVersion) + "\n";
  out += "sourceInstanceID=" + Show(m.sourceInstanceID) + "\n";
  out += "message=" + Show(m.message) + "\n";
  out += "xmlData=" + Show(m.xmlData) + "\n";
  out += "requestID=" + (m.version >= 2 ? Show(m.requestID) : std::string("<not read>")) + "\n";
  out += "isAsync=" + std::to_string(m.isAsync) + "\n";
  out += "enableLog=" + std::to_string(m.enableLog) + "\n";
  out += "mainThread=" + std::to_string(m.mainThread) + "\n";
  out += "isMsgExternal=" + std::to_string(m.isMsgExternal) + "\n";
  out += "depth=" + std::to_string(tDepth) + "\n";
  return out;
}

// Sends one message and returns a copy of the host's reply ("(null)" for none),
// giving the reply back when the host asked for it.
std::string Send(const char* targetType, const std::string& targetID, const std::string& name,
                 const std::string& payload, bool async, bool log) {
  if (gSend == nullptr) return "(no send callback)";
  MessageStruct m;
  std::memset(&m, 0, sizeof m);
  std::string empty;
  m.version = 2;
  m.targetType = targetType;
  m.targetID = targetID.c_str();
  m.targetVersion = async ? gAppletVersion.c_str() : "1.0";
  m.targetInstanceID = async ? gAppletInstanceID.c_str() : "caller-1";
  m.sourceID = gAppletID.c_str();
  m.sourceVersion = gAppletVersion.c_str();
  m.sourceInstanceID = gAppletInstanceID.c_str();
  m.message = name.c_str();
  m.xmlData = payload.c_str();
  m.requestID = empty.c_str();
  m.isAsync = async ? 1 : 0;
  m.enableLog = log ? 1 : 0;
  ReleaseFnPtr release = nullptr;
  const char* reply = gSend(&m, &release);
  if (reply == nullptr) return "(null)";
  std::string copy = reply;
  if (release != nullptr) release(reply);
  return copy;
}

bool Valid(const MessageStruct* m) {
  return m != nullptr && m->targetType && m->targetID && m->targetVersion && m->targetInstanceID &&
         m->sourceID && m->sourceVersion && m->sourceInstanceID && m->message && m->xmlData;
}

struct DepthGuard {
  DepthGuard() { ++tDepth; }
  ~DepthGuard() { --tDepth; }
};

}  // namespace

extern "C" VORB_EXPORT int initialize(const char* arguments, const InitializationStructure* init) {
  if (arguments == nullptr || init == nullptr) return 0;
  gLog = init->logMessageFnPtr;
  gSend = init->sendMessageFnPtr;
  std::string document = arguments;
  gAppletID = Element(document, "appletID");
  gAppletVersion = Element(document, "appletVersion");
  gAppletInstanceID = Element(document, "appletInstanceID");
  if (gLog) gLog(30, "FakeApplet", "", "", "", "Initialize called: %s", arguments);
  return 1;
}

extern "C" VORB_EXPORT const char* processMessage(const MessageStruct* message,
                                                  ReleaseFnPtr* slot) {
  if (slot != nullptr) *slot = nullptr;
  if (!Valid(message)) return "InvalidArguments";
  DepthGuard depth;
  std::string name = message->message;
  std::string payload = message->xmlData;
  if (name == "Echo") return Allocated(payload, slot);
  if (name == "Static") return "success";
  if (name == "Null") return nullptr;
  if (name == "Describe") return Allocated(Describe(*message), slot);
  if (name == "Log") {
    if (gLog) {
      gLog(40, "FakeApplet", "Logger", "one", "two", "%s has %d items (%.1f%%)", payload.c_str(), 3,
           99.5);
      gLog(20, nullptr, "Nulls", nullptr, "", nullptr);
    }
    return "";
  }
  if (name == "LogFromThread") {
    std::thread writer([] {
      if (gLog) gLog(30, "FakeApplet", "Thread", "", "", "from another thread");
    });
    writer.join();
    return "";
  }
  if (name == "SendBack") {
    std::string reply = Send("Applet", message->sourceID, "FakeStatus",
                             "<result><status>0</status></result>", false, true);
    Send("Applet", gAppletID, "AsyncEcho", payload, true, true);
    return Allocated("status reply=" + reply, slot);
  }
  if (name == "SendQuiet") {
    Send("Applet", message->sourceID, "FakeSecret", "<result><password>pw</password></result>",
         false, false);
    return "";
  }
  if (name == "Tell") {
    size_t blank = payload.find(' ');
    Send("Applet", message->sourceID, payload.substr(0, blank),
         blank == std::string::npos ? std::string() : payload.substr(blank + 1), false, true);
    return "told";
  }
  if (name == "AsyncEcho")
    return Allocated("delivered " + payload + " at depth " + std::to_string(tDepth), slot);
  if (name == "BadRelease") return Allocated(payload, slot, ReleaseAndComplain);
  return "";
}

extern "C" VORB_EXPORT int finalize(const char* text) {
  if (text == nullptr) return 0;
  if (gLog) gLog(30, "FakeApplet", "", "", "", "Finalize called: %s", text);
  return 1;
}
