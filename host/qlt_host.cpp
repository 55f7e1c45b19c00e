// qlt_host: drives the sign-in library by hand.
//
// Checks its options and command files, says when the keychain's session bus
// cannot be reached and when the library will write into the person's own
// home, loads the library, initialises it with a start-up document made from
// the options, reads commands (one per line, from the files named, "-" being
// standard input, or from standard input alone), hands each to processMessage
// and prints every reply, every message the library sends and every log line
// it writes, with a gloss beside each status number. host/README.md describes
// the commands, the output and the statuses.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/HostEnvironment.h"
#include "host/TestHost.h"
#include "qltsignin/ResultStatus.h"

#if defined(__SANITIZE_ADDRESS__)
// On the sanitizer build: the runtime's reading of dynamic TLS blocks is off
// (scripts/suite.sh says why), so a run never ends in its leak check's crash.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

namespace {

// Exit statuses.
constexpr int kExitDone = 0;
constexpr int kExitCannotLoad = 1;
constexpr int kExitWrongArguments = 2;
constexpr int kExitCommandFailed = 3;

const char kUsage[] =
    "usage: qlt_host [options] LIBRARY [COMMAND_FILE...]\n"
    "  --applet-id TEXT        appletID of the start-up document\n"
    "  --applet-version TEXT   appletVersion\n"
    "  --instance-id TEXT      appletInstanceID\n"
    "  --applet-dir PATH       appletDIR\n"
    "  --high-dpi TEXT         isHighDPI (\"1\" is high DPI)\n"
    "  --delivery MODE         when the applet's messages to itself come back:\n"
    "                          after (the command returns; default), reentrant\n"
    "                          (inside the send callback) or manual (!deliver)\n"
    "  -h, --help              this text\n"
    "Commands are read from the files in order (\"-\" is standard input), else\n"
    "from standard input. host/README.md lists the commands, the output and\n"
    "what every status means.\n";

// Control characters and the backslash as C escapes, so that every event is
// one line.
std::string OneLine(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// The number held by the first <name> element of `xml`, if it holds one.
std::optional<long> ElementNumber(const std::string& xml, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  size_t start = xml.find(open);
  if (start == std::string::npos) return std::nullopt;
  start += open.size();
  size_t end = xml.find(close, start);
  if (end == std::string::npos) return std::nullopt;
  std::string text = xml.substr(start, end - start);
  char* after = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &after, 10);
  if (text.empty() || errno != 0 || *after != '\0') return std::nullopt;
  return value;
}

// " => status 17 (no such session), authStatus 2 (request timed out)" for a
// reply or payload that holds those elements, else "".
std::string Glosses(const std::string& xml) {
  std::string glosses;
  if (auto status = ElementNumber(xml, "status"))
    glosses += "status " + std::to_string(*status) + " (" +
               qlt_status_gloss(static_cast<int>(*status)) + ")";
  if (auto auth = ElementNumber(xml, "authStatus")) {
    if (!glosses.empty()) glosses += ", ";
    glosses += "authStatus " + std::to_string(*auth) + " (" +
               qlt_auth_status_gloss(static_cast<int>(*auth)) + ")";
  }
  return glosses.empty() ? "" : " => " + glosses;
}

std::string DescribeReply(const vorbhost::LibraryReply& reply) {
  if (reply.isNull) return "(null)";
  std::string kind = reply.withRelease ? "[allocated] " : "[static] ";
  return kind + OneLine(reply.text) + Glosses(reply.text);
}

// The text of every `password` element replaced by "(hidden)".
std::string WithoutPasswords(const std::string& xml) {
  const std::string open = "<password>", close = "</password>";
  std::string out;
  size_t at = 0;
  for (size_t start; (start = xml.find(open, at)) != std::string::npos;) {
    size_t end = xml.find(close, start + open.size());
    if (end == std::string::npos) break;
    out += xml.substr(at, start - at) + open + "(hidden)";
    // Resuming at the closing tag, not after it, lets the next copy bring that tag along. For
    // <a><password>x</password></a> the loop emits <a><password>(hidden) and the tail adds
    // </password></a>.
    at = end;
  }
  return out + xml.substr(at);
}

class Printer : public vorbhost::HostObserver {
 public:
  void OnLogLine(const vorbhost::LogLine& line) override {
    std::cout << "log " << line.level << " [" << OneLine(line.module) << "|"
              << OneLine(line.component) << "|" << OneLine(line.text1) << "|" << OneLine(line.text2)
              << "] " << OneLine(line.message) << std::endl;
  }

  void OnMessage(const vorbhost::SentMessage& m) override {
    std::cout << "sent " << OneLine(m.message) << " to=" << OneLine(m.targetType) << "/"
              << OneLine(m.targetID) << "/" << OneLine(m.targetVersion) << "/"
              << OneLine(m.targetInstanceID) << " from=" << OneLine(m.sourceID) << "/"
              << OneLine(m.sourceVersion) << "/" << OneLine(m.sourceInstanceID)
              << " version=" << m.version << " request=" << OneLine(m.requestID)
              << " async=" << int(m.isAsync) << " log=" << int(m.enableLog)
              << " main=" << int(m.mainThread) << " external=" << int(m.isMsgExternal)
              << " payload=";
    // A message that asks not to be logged may carry a password.
    if (m.enableLog != 0)
      std::cout << OneLine(m.xmlData);
    else
      std::cout << "(enableLog 0, passwords hidden) " << OneLine(WithoutPasswords(m.xmlData));
    std::cout << Glosses(m.xmlData) << std::endl;
  }

  void OnDelivered(const vorbhost::DeliveredMessage& d) override {
    std::cout << "delivered " << OneLine(d.message.message) << (d.reentrant ? " reentrant" : "")
              << ": " << DescribeReply(d.reply) << std::endl;
  }
};

// The name a person gave for a command source, as messages show it.
std::string SourceName(const std::string& path) { return path == "-" ? "standard input" : path; }

// An open command file ("-": standard input), read line by line.
class CommandSource {
 public:
  // Opens `path`; on failure `problem` says why ("cannot read x: reason").
  static std::unique_ptr<CommandSource> Open(const std::string& path, std::string& problem) {
    if (path == "-") return std::unique_ptr<CommandSource>(new CommandSource(path, stdin));
    std::FILE* file = std::fopen(path.c_str(), "r");
    int error = errno;
    struct stat info {};
    if (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
      std::fclose(file);
      file = nullptr;
      error = EISDIR;
    }
    if (file == nullptr) {
      problem = "cannot read " + path + ": " + std::strerror(error);
      return nullptr;
    }
    return std::unique_ptr<CommandSource>(new CommandSource(path, file));
  }

  ~CommandSource() {
    std::free(buffer_);
    if (file_ != stdin) std::fclose(file_);
  }
  CommandSource(const CommandSource&) = delete;
  CommandSource& operator=(const CommandSource&) = delete;

  // The next line without its line feed; false at the end.
  bool Next(std::string& line) {
    ssize_t length = getline(&buffer_, &capacity_, file_);
    if (length < 0) return false;
    line.assign(buffer_, static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    ++lineNumber_;
    return true;
  }

  // "file:line" of the line Next gave last.
  std::string where() const { return SourceName(path_) + ":" + std::to_string(lineNumber_); }

 private:
  CommandSource(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}

  std::string path_;
  std::FILE* file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  long lineNumber_ = 0;
};

// The whole content of a payload file; false with the reason in `problem`.
bool ReadPayloadFile(const std::string& path, std::string& content, std::string& problem) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    problem = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  content.clear();
  char chunk[65536];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, count);
  bool failed = std::ferror(file) != 0;
  int error = errno;
  std::fclose(file);
  if (failed) problem = "cannot read " + path + ": " + std::strerror(error);
  return !failed;
}

struct Options {
  vorbhost::StartupArguments startup;
  // The host queues the applet's messages to itself unless delivering them
  // re-entrantly; queued ones go back once the command's reply is printed.
  vorbhost::DeliveryMode delivery = vorbhost::DeliveryMode::Manual;
  bool deliverAfterEachCommand = true;
  bool help = false;
  std::string library;
  std::vector<std::string> commandFiles;  // "-" is standard input
};

// False with the reason in `problem` when the arguments are wrong.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string>* field = nullptr;
    if (arg == "--applet-id") field = &options.startup.appletID;
    if (arg == "--applet-version") field = &options.startup.appletVersion;
    if (arg == "--instance-id") field = &options.startup.appletInstanceID;
    if (arg == "--applet-dir") field = &options.startup.appletDIR;
    if (arg == "--high-dpi") field = &options.startup.isHighDPI;
    if (field != nullptr || arg == "--delivery") {
      if (i + 1 >= argc) {
        problem = arg + " needs a value";
        return false;
      }
      std::string value = argv[++i];
      if (field != nullptr) {
        *field = value;
        continue;
      }
      options.delivery = vorbhost::DeliveryMode::Manual;
      options.deliverAfterEachCommand = value == "after";
      if (value == "reentrant") {
        options.delivery = vorbhost::DeliveryMode::Reentrant;
      } else if (value != "after" && value != "manual") {
        problem = "--delivery " + value + ": the mode is after, reentrant or manual";
        return false;
      }
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      problem = "unknown option " + arg;
      return false;
    } else if (options.library.empty() && arg != "-") {
      options.library = arg;
    } else {
      options.commandFiles.push_back(arg);
    }
  }
  if (options.library.empty() && !options.help) {
    problem = "no LIBRARY given";
    return false;
  }
  return true;
}

// Splits "word rest of line" at the first run of blanks.
void SplitWord(const std::string& line, std::string& word, std::string& rest) {
  // With no blank in the line, end is npos and the whole line becomes the word. Blanks inside or
  // after the rest are kept: "!set user a b" gives "!set" and "user a b", and a second split of
  // that rest gives "user" and "a b".
  size_t end = line.find_first_of(" \t");
  word = line.substr(0, end);
  rest.clear();
  if (end == std::string::npos) return;
  size_t start = line.find_first_not_of(" \t", end);
  if (start != std::string::npos) rest = line.substr(start);
}

class Session {
 public:
  // Keeps references only, so the host and the options must outlive the session.
  Session(vorbhost::TestHost& host, const Options& options) : host_(host), options_(options) {}

  void Initialize() {
    int result = host_.Initialize(options_.startup);
    std::cout << "initialize " << result << std::endl;
    // Clearing the flag makes main finalize once more at the end when a !initialize followed a
    // !finalize.
    finalized_ = false;
  }

  void Finalize(const std::string& text) {
    int result = host_.Finalize(text.c_str());
    std::cout << "finalize " << result << std::endl;
    finalized_ = true;
  }

  bool finalized() const { return finalized_; }

  // One line of input, read at `where` ("file:line"); false when it could
  // not be carried out.
  bool Run(const std::string& raw, const std::string& where) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return true;
    std::string word, rest;
    SplitWord(line.substr(first), word, rest);
    if (word == "!deliver") {
      host_.DeliverQueued();
      return true;
    }
    if (word == "!initialize") {
      Initialize();
      return true;
    }
    if (word == "!finalize") {
      Finalize(rest);
      return true;
    }
    if (word == "!set") {
      std::string name, value;
      SplitWord(rest, name, value);
      if (name.empty()) return Complain(where, "!set needs a variable name");
      variables_[name] = value;
      return true;
    }
    if (word == "!reply") {
      std::string name, text;
      SplitWord(rest, name, text);
      if (name.empty()) return Complain(where, "!reply needs a message name");
      host_.SetReply(name, vorbhost::HostReply::Text(text));
      return true;
    }
    if (word[0] == '!') return Complain(where, "unknown host command " + word);
    std::string payload = rest;
    if (!rest.empty() && rest[0] == '@') {
      std::string problem;
      if (!ReadPayloadFile(rest.substr(1), payload, problem)) return Complain(where, problem);
    }
    std::string missing;
    if (!Expand(payload, missing)) return Complain(where, "unknown variable " + missing);
    vorbhost::LibraryReply reply = host_.Process(word, payload);
    std::cout << "reply " << OneLine(word) << ": " << DescribeReply(reply) << std::endl;
    Capture(reply.text, "sessionID");
    if (options_.deliverAfterEachCommand) host_.DeliverQueued();
    return true;
  }

 private:
  bool Complain(const std::string& where, const std::string& what) {
    std::cout << "error " << OneLine(where + ": " + what) << std::endl;
    return false;
  }

  // Replaces each ${NAME} by the variable NAME (from !set or a reply), else
  // the environment variable NAME, escaped for XML. False, with the name in
  // `missing`, when neither is set.
  bool Expand(std::string& payload, std::string& missing) const {
    // The result is built apart from the payload being searched, so a "${" inside a substituted
    // value is not expanded again. An opening "${" without a "}" stays as plain text.
    std::string out;
    size_t at = 0;
    for (size_t start; (start = payload.find("${", at)) != std::string::npos;) {
      size_t end = payload.find('}', start + 2);
      if (end == std::string::npos) break;
      std::string name = payload.substr(start + 2, end - start - 2);
      auto found = variables_.find(name);
      const char* environment = std::getenv(name.c_str());
      // This check also guards the substitution below, where a null environment pointer would be
      // turned into a string.
      if (found == variables_.end() && environment == nullptr) {
        missing = name;
        return false;
      }
      out += payload.substr(at, start - at);
      out += vorbhost::EscapeXml(found != variables_.end() ? found->second : environment);
      at = end + 1;
    }
    payload = out + payload.substr(at);
    return true;
  }

  // A reply's <name>value</name> becomes the variable `name`.
  void Capture(const std::string& reply, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    size_t start = reply.find(open);
    if (start == std::string::npos) return;
    // Moves past the opening tag so that the rest is the value. In <sessionID>42</sessionID> start
    // goes from 0 to 11, the closing tag is at 13, and the two characters "42" are stored.
    start += open.size();
    size_t end = reply.find(close, start);
    if (end != std::string::npos) variables_[name] = reply.substr(start, end - start);
  }

  vorbhost::TestHost& host_;
  const Options& options_;
  bool finalized_ = false;
  std::map<std::string, std::string> variables_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string problem;
  if (!ParseArguments(argc, argv, options, problem)) {
    std::cerr << "qlt_host: " << problem << "\n" << kUsage;
    return kExitWrongArguments;
  }
  if (options.help) {
    std::cout << kUsage;
    return kExitDone;
  }
  // Every command file is opened before the library is loaded.
  std::vector<std::unique_ptr<CommandSource>> sources;
  if (options.commandFiles.empty()) options.commandFiles.push_back("-");
  for (const std::string& path : options.commandFiles) {
    sources.push_back(CommandSource::Open(path, problem));
    if (sources.back() == nullptr) {
      std::cerr << "qlt_host: " << problem << std::endl;
      return kExitWrongArguments;
    }
  }
  std::string bus = vorbhost::SessionBusProblem();
  if (!bus.empty())
    std::cerr << "qlt_host: no keychain: passwords will not be kept (" << bus << ")" << std::endl;
  std::string home = vorbhost::OwnHomeNote();
  if (!home.empty()) std::cerr << "qlt_host: " << home << std::endl;

  vorbhost::TestHost host;
  if (!host.Load(options.library)) {
    std::cerr << "qlt_host: " << host.error() << std::endl;
    return kExitCannotLoad;
  }
  // The library stays mapped until the process ends, also after the host
  // has unloaded it: LeakSanitizer scans every thread's thread-local storage
  // at exit, the library's included, and must not meet unmapped memory there.
  if (void* pin = dlopen(options.library.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
    dlclose(pin);
  Printer printer;
  host.SetObserver(&printer);
  host.SetDeliveryMode(options.delivery);

  Session session(host, options);
  session.Initialize();
  bool allRan = true;
  std::string line;
  for (const std::unique_ptr<CommandSource>& source : sources)
    while (source->Next(line)) allRan = session.Run(line, source->where()) && allRan;
  if (!session.finalized()) session.Finalize("qlt_host");
  host.SetObserver(nullptr);
  std::string releases = host.CheckReleases();
  if (!releases.empty()) {
    std::cout << "error " << OneLine(releases) << std::endl;
    allRan = false;
  }
  return allRan ? kExitDone : kExitCommandFailed;
}
