// qlt_host: drives the sign-in library by hand.
//
// Loads the library, initialises it with a start-up document made from the
// options, reads commands (one per line, from the files named or from standard
// input), hands each to processMessage and prints every reply, every message
// the library sends and every log line it writes. host/README.md describes the
// commands and the output.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/TestHost.h"

namespace {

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
    "Commands are read from the files in order, else from standard input.\n";

// Control characters and the backslash as C escapes, so that every event is
// one line.
std::string OneLine(const std::string& text) {
  std::string out;
  // The loop variable is unsigned so that bytes of 0x80 and above stay out of the control range;
  // UTF-8 text passes through unchanged, while a byte such as 0x1b comes out as the four
  // characters \x1b.
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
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

std::string DescribeReply(const vorbhost::LibraryReply& reply) {
  // A null reply prints differently from an empty one, which still shows its [allocated] or
  // [static] mark.
  if (reply.isNull) return "(null)";
  std::string kind = reply.withRelease ? "[allocated] " : "[static] ";
  return kind + OneLine(reply.text);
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
              << OneLine(line.component) << "|" << OneLine(line.text1) << "|"
              << OneLine(line.text2) << "] " << OneLine(line.message) << std::endl;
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
    std::cout << std::endl;
  }

  void OnDelivered(const vorbhost::DeliveredMessage& d) override {
    std::cout << "delivered " << OneLine(d.message.message) << (d.reentrant ? " reentrant" : "")
              << ": " << DescribeReply(d.reply) << std::endl;
  }
};

struct Options {
  vorbhost::StartupArguments startup;
  // The host queues the applet's messages to itself unless delivering them
  // re-entrantly; queued ones go back once the command's reply is printed.
  vorbhost::DeliveryMode delivery = vorbhost::DeliveryMode::Manual;
  // Applies to the queueing mode only and tells "after" from "manual": when false, queued messages
  // wait for a !deliver command.
  bool deliverAfterEachCommand = true;
  std::string library;
  std::vector<std::string> commandFiles;
};

bool ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the argument after the option and advances the loop's own index, so the value is not
    // parsed again as an option or a path. Fails when the option comes last. A given but empty
    // value still sets the field, which keeps it distinct from an option left out.
    auto value = [&](std::optional<std::string>& field) {
      if (i + 1 >= argc) return false;
      field = std::string(argv[++i]);
      return true;
    };
    if (arg == "--applet-id") {
      if (!value(options.startup.appletID)) return false;
    } else if (arg == "--applet-version") {
      if (!value(options.startup.appletVersion)) return false;
    } else if (arg == "--instance-id") {
      if (!value(options.startup.appletInstanceID)) return false;
    } else if (arg == "--applet-dir") {
      if (!value(options.startup.appletDIR)) return false;
    } else if (arg == "--high-dpi") {
      if (!value(options.startup.isHighDPI)) return false;
    } else if (arg == "--delivery") {
      if (i + 1 >= argc) return false;
      std::string mode = argv[++i];
      // "after" and "manual" both queue in the host and differ only in the flag set next. Setting
      // both fields here means that the last --delivery given wins.
      options.delivery = vorbhost::DeliveryMode::Manual;
      options.deliverAfterEachCommand = mode == "after";
      if (mode == "reentrant")
        options.delivery = vorbhost::DeliveryMode::Reentrant;
      else if (mode != "after" && mode != "manual")
        return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here; it is taken as a plain argument.
      return false;
    } else if (options.library.empty()) {
      options.library = arg;
    } else {
      options.commandFiles.push_back(arg);
    }
  }
  return !options.library.empty();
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

  // One line of input; false when it could not be carried out.
  bool Run(const std::string& raw) {
    std::string line = raw;
    // A file with CRLF line ends leaves a carriage return after getline; it would otherwise become
    // part of the last word or payload.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    // Blank lines and # comments count as carried out, so they do not affect the exit status.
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
      if (name.empty()) return Complain("!set needs a variable name");
      // "!set name" without a value stores an empty text, so ${name} then expands to nothing
      // instead of falling back to the environment.
      variables_[name] = value;
      return true;
    }
    if (word == "!reply") {
      std::string name, text;
      SplitWord(rest, name, text);
      if (name.empty()) return Complain("!reply needs a message name");
      host_.SetReply(name, vorbhost::HostReply::Text(text));
      return true;
    }
    // The word is never empty here, because the line was cut at its first non-blank character.
    // Words without the "!" are message names for the library.
    if (word[0] == '!') return Complain("unknown host command " + word);
    std::string payload = rest;
    if (!rest.empty() && rest[0] == '@') {
      // The whole rest after "@" is the path, blanks included. Binary mode and the copy through
      // rdbuf keep the file's line breaks, and an empty file gives an empty payload.
      std::ifstream file(rest.substr(1), std::ios::binary);
      if (!file) return Complain("cannot read " + rest.substr(1));
      std::ostringstream content;
      content << file.rdbuf();
      payload = content.str();
    }
    std::string missing;
    // Expansion comes after the file is read, so placeholders work in payload files as well. On an
    // unknown variable nothing is sent.
    if (!Expand(payload, missing)) return Complain("unknown variable " + missing);
    vorbhost::LibraryReply reply = host_.Process(word, payload);
    std::cout << "reply " << OneLine(word) << ": " << DescribeReply(reply) << std::endl;
    // A sessionID in this reply is available to the following commands as ${sessionID}; a reply
    // without one leaves the earlier value in place.
    Capture(reply.text, "sessionID");
    if (options_.deliverAfterEachCommand) host_.DeliverQueued();
    return true;
  }

 private:
  // Returns false so that Run can report and fail in one statement; main still goes on to the next
  // line.
  bool Complain(const std::string& what) {
    std::cout << "error " << OneLine(what) << std::endl;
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

// The exit status is 2 for bad arguments, 1 when the library does not load, 3 when a command, a
// command file or the release check failed, and 0 otherwise.
int main(int argc, char** argv) {
  Options options;
  if (!ParseArguments(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  vorbhost::TestHost host;
  if (!host.Load(options.library)) {
    std::cerr << "qlt_host: " << host.error() << std::endl;
    return 1;
  }
  Printer printer;
  // The observer and the delivery mode are set before the session initializes the library, so that
  // start-up output is printed and start-up messages follow the chosen mode.
  host.SetObserver(&printer);
  host.SetDeliveryMode(options.delivery);

  Session session(host, options);
  session.Initialize();
  // Both loops call Run on the left of the &&, so one failed line does not keep the later ones
  // from running.
  bool allRan = true;
  std::string line;
  if (options.commandFiles.empty()) {
    while (std::getline(std::cin, line)) allRan = session.Run(line) && allRan;
  } else {
    // One session serves all the files, so variables set in one are known in the next. An
    // unreadable file is reported and skipped.
    for (const std::string& path : options.commandFiles) {
      std::ifstream file(path);
      if (!file) {
        std::cout << "error cannot read " << OneLine(path) << std::endl;
        allRan = false;
        continue;
      }
      while (std::getline(file, line)) allRan = session.Run(line) && allRan;
    }
  }
  if (!session.finalized()) session.Finalize("qlt_host");
  // The printer is declared after the host and so is destroyed first; detaching it keeps the host
  // from holding a dangling pointer.
  host.SetObserver(nullptr);
  std::string releases = host.CheckReleases();
  if (!releases.empty()) {
    std::cout << "error " << OneLine(releases) << std::endl;
    allRan = false;
  }
  return allRan ? 0 : 3;
}
