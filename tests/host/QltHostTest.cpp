// The host program qlt_host, run as a child against the fake applet (and,
// for its exit, against the real library).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ScriptRun.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace {

// The document qlt_host hands to initialize when no option changes a field. The first test
// compares it character for character, so element order counts. The fake takes its own ID, version
// and instance ID from it, which is why they return in the expected "sent" lines.
const std::string kStartup =
    "<CommandLineArguments><appletID>com.zorvan.QLTSignIn</appletID>"
    "<appletVersion>9.0.1.57</appletVersion><appletInstanceID>QLTSignIn-1</appletInstanceID>"
    "<appletDIR>/opt/Zorvan/QLTSignIn</appletDIR><isHighDPI>0</isHighDPI></CommandLineArguments>";

struct HostRun {
  std::vector<std::string> lines;
  // Stays -1, with no lines, when the child could not be started, so such a run matches no exit
  // status expected below.
  int status = -1;
};

// Starts qlt_host with the arguments, writes the input lines, closes its
// input and reads its output to the end.
HostRun RunHost(const std::vector<std::string>& arguments, const std::vector<std::string>& input) {
  std::vector<std::string> argv = {QLT_HOST_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  vorbtest::Subprocess child(argv);
  HostRun run;
  if (!child.started()) return run;
  // All input is written before any output is read, which suits the few short lines used here.
  // Closing the input ends the commands, so the program finalizes and exits and the read loop
  // comes to its end.
  for (const std::string& line : input) child.Send(line);
  child.CloseInput();
  while (auto line = child.ReadLine()) run.lines.push_back(*line);
  run.status = child.Wait();
  return run;
}

// Keeps the order of the remaining lines. rfind with position 0 can match only at the start, so
// "log " drops "log 30 ..." but not a reply with "log " inside it.
std::vector<std::string> Without(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) != 0) kept.push_back(line);
  return kept;
}

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  return kept;
}

// qlt_host with its standard error joined to its output, as a person sees it.
vorbtest::ScriptRun RunHostAsSeen(const std::vector<std::string>& environment,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& input = {}) {
  std::vector<std::string> argv = {QLT_HOST_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return vorbtest::RunScript(environment, argv, input);
}

size_t Count(const vorbtest::ScriptRun& run, const std::string& part) {
  size_t count = 0;
  for (const std::string& line : run.lines) count += line.find(part) != std::string::npos ? 1 : 0;
  return count;
}

}  // namespace

TEST(QltHost, PrintsRepliesMessagesDeliveriesAndLogLines) {
  HostRun run = RunHost({FAKE_APPLET_PATH}, {"Echo <a>b</a>", "SendBack hi", "Unknown"});
  const std::string from = " from=com.zorvan.QLTSignIn/9.0.1.57/QLTSignIn-1 version=2 request= ";
  std::vector<std::string> expected = {
      "log 30 [FakeApplet|||] Initialize called: " + kStartup,
      "initialize 1",
      "reply Echo: [allocated] <a>b</a>",
      "sent FakeStatus to=Applet/com.zorvan.TestCaller/1.0/caller-1" + from +
          "async=0 log=1 main=0 external=0 payload=<result><status>0</status></result> => status 0 "
          "(done)",
      "sent AsyncEcho to=Applet/com.zorvan.QLTSignIn/9.0.1.57/QLTSignIn-1" + from +
          "async=1 log=1 main=0 external=0 payload=hi",
      "reply SendBack: [allocated] status reply=",
      "delivered AsyncEcho: [allocated] delivered hi at depth 1",
      "reply Unknown: [static] ",
      "log 30 [FakeApplet|||] Finalize called: qlt_host",
      "finalize 1",
  };
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.status, 0);
}

// The host calls processMessage again while the fake still waits in its send callback, so the
// fake's counter is 2 and the delivery is printed ahead of the outer reply.
TEST(QltHost, ReentrantDeliveryHappensBeforeTheCommandReturns) {
  HostRun run = RunHost({"--delivery", "reentrant", FAKE_APPLET_PATH}, {"SendBack hi"});
  std::vector<std::string> events = Without(Without(run.lines, "sent "), "log ");
  std::vector<std::string> expected = {
      "initialize 1",
      "delivered AsyncEcho reentrant: [allocated] delivered hi at depth 2",
      "reply SendBack: [allocated] status reply=",
      "finalize 1",
  };
  EXPECT_EQ(events, expected);
}

TEST(QltHost, ManualDeliveryWaitsForTheDeliverCommand) {
  HostRun run =
      RunHost({"--delivery", "manual", FAKE_APPLET_PATH}, {"SendBack a", "Static", "!deliver"});
  std::vector<std::string> events = Without(Without(run.lines, "sent "), "log ");
  std::vector<std::string> expected = {
      "initialize 1",
      "reply SendBack: [allocated] status reply=",
      "reply Static: [static] success",
      "delivered AsyncEcho: [allocated] delivered a at depth 1",
      "finalize 1",
  };
  EXPECT_EQ(events, expected);
}

TEST(QltHost, HidesThePayloadOfAMessageThatAsksNotToBeLogged) {
  HostRun run = RunHost({FAKE_APPLET_PATH}, {"SendQuiet"});
  std::vector<std::string> sent;
  for (const std::string& line : run.lines)
    if (line.rfind("sent ", 0) == 0) sent.push_back(line);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(" log=0 "), std::string::npos);
  EXPECT_EQ(
      sent[0].substr(sent[0].find("payload=")),
      "payload=(enableLog 0, passwords hidden) <result><password>(hidden)</password></result>");
}

TEST(QltHost, ReadsCommandFilesPayloadFilesAndHostCommands) {
  std::string dir = vorbtest::MakeTempDir("qlt");
  vorbtest::WriteFile(dir + "/payload.xml", "<zelArgs>\n\t<x>1</x>\n</zelArgs>");
  vorbtest::WriteFile(dir + "/commands",
                      "# a comment, then a blank line\n\n"
                      "Echo @" +
                          dir +
                          "/payload.xml\n"
                          "!reply FakeStatus thanks\n"
                          "SendBack\n"
                          "!finalize done\n");
  HostRun run =
      RunHost({"--applet-id", "a&b", "--high-dpi", "1", FAKE_APPLET_PATH, dir + "/commands"}, {});
  std::vector<std::string> events = Without(Without(run.lines, "sent "), "delivered ");
  std::vector<std::string> expected = {
      "log 30 [FakeApplet|||] Initialize called: <CommandLineArguments><appletID>a&amp;b</appletID>"
      "<appletVersion>9.0.1.57</appletVersion><appletInstanceID>QLTSignIn-1</appletInstanceID>"
      "<appletDIR>/opt/Zorvan/QLTSignIn</appletDIR><isHighDPI>1</isHighDPI></CommandLineArguments>",
      "initialize 1",
      "reply Echo: [allocated] <zelArgs>\\n\\t<x>1</x>\\n</zelArgs>",
      "reply SendBack: [allocated] status reply=thanks",
      "log 30 [FakeApplet|||] Finalize called: done",
      "finalize 1",
  };
  EXPECT_EQ(events, expected) << "no second finalize after !finalize";
  EXPECT_EQ(run.status, 0);
}

// ${NAME} in a payload: a variable of !set, the sessionID of an earlier
// reply, else the environment; escaped for XML; an unknown name is an error.
TEST(QltHost, ExpandsVariablesInPayloads) {
  setenv("QLT_HOST_TEST_VALUE", "a<b", 1);
  HostRun run = RunHost({FAKE_APPLET_PATH},
                        {"Echo <result><sessionID>ID-1</sessionID></result>", "!set who x&y",
                         "Echo ${sessionID} ${who} ${QLT_HOST_TEST_VALUE}", "Echo ${nobody}"});
  unsetenv("QLT_HOST_TEST_VALUE");
  std::vector<std::string> replies;
  for (const std::string& line : run.lines)
    if (line.rfind("reply ", 0) == 0 || line.rfind("error ", 0) == 0) replies.push_back(line);
  EXPECT_EQ(replies, (std::vector<std::string>{
                         "reply Echo: [allocated] <result><sessionID>ID-1</sessionID></result>",
                         "reply Echo: [allocated] ID-1 x&amp;y a&lt;b",
                         "error standard input:4: unknown variable nobody"}));
  EXPECT_EQ(run.status, 3);
}

TEST(QltHost, PrintsTheGlossBesideEveryStatusItShows) {
  struct Case {
    std::string command;
    std::string gloss;
  };
  const Case cases[] = {
      {"Echo <result><status>17</status></result>", " => status 17 (no such session)"},
      {"Echo <result>  <status>0</status>\t<authStatus>2</authStatus> </result>",
       " => status 0 (done), authStatus 2 (request timed out)"},
      {"Echo <result><status>25</status><authStatus>-100000</authStatus></result>",
       " => status 25 (stored credentials not found or not readable), authStatus -100000 (no "
       "request made)"},
      {"Echo <result><status>0</status><authStatus>401</authStatus></result>",
       " => status 0 (done), authStatus 401 (user name or password refused)"},
      {"Echo <result><status>0</status><authStatus>503</authStatus></result>",
       " => status 0 (done), authStatus 503 (refused by the server: its HTTP status)"},
      {"Echo <result><status>99</status></result>", " => status 99 (unknown status)"},
      {"Echo <result><status>x</status></result>", ""},
      {"Tell Keyfold_QLTAuthorizeStatus "
       "<result><status>0</status><authStatus>190</authStatus></result>",
       " => status 0 (done), authStatus 190 (proxy authentication required)"},
  };
  for (const Case& c : cases) {
    HostRun run = RunHost({FAKE_APPLET_PATH}, {c.command});
    std::vector<std::string> shown =
        Only(run.lines, c.command.rfind("Tell", 0) == 0 ? "sent " : "reply ");
    ASSERT_EQ(shown.size(), 1u) << c.command;
    const std::string& line = shown[0];
    std::string end = line.substr(line.find("</result>") + 9);
    EXPECT_EQ(end, c.gloss) << line;
  }
}

// Every wrong start names the bad word or file and the system's reason, on
// standard error, with the exit status host/README.md gives; a wrong
// argument or an unreadable command file stops it before the library is
// loaded. A command that cannot be carried out names its file and line.
TEST(QltHost, ErrorsSayWhatWhereAndWhy) {
  std::string dir = vorbtest::MakeTempDir("qlt");
  vorbtest::WriteFile(dir + "/commands", "Static\nEcho ${typo}\n");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> input;
    int status;
    std::string shown;
  };
  const Case cases[] = {
      {{"--bogus", FAKE_APPLET_PATH}, {}, 2, "qlt_host: unknown option --bogus"},
      {{"--delivery", "sometimes", FAKE_APPLET_PATH},
       {},
       2,
       "qlt_host: --delivery sometimes: the mode is after, reentrant or manual"},
      {{FAKE_APPLET_PATH, "--applet-id"}, {}, 2, "qlt_host: --applet-id needs a value"},
      {{}, {}, 2, "qlt_host: no LIBRARY given"},
      {{FAKE_APPLET_PATH, dir + "/commands", "/nonexistent/commands.txt"},
       {},
       2,
       "qlt_host: cannot read /nonexistent/commands.txt: No such file or directory"},
      {{FAKE_APPLET_PATH, dir}, {}, 2, "qlt_host: cannot read " + dir + ": Is a directory"},
      {{"/nonexistent/libnothing.so"}, {}, 1, "qlt_host: cannot load /nonexistent/libnothing.so"},
      {{FAKE_APPLET_PATH},
       {"Echo @/nonexistent/payload"},
       3,
       "error standard input:1: cannot read /nonexistent/payload: No such file or directory"},
      {{FAKE_APPLET_PATH},
       {"# first", "!nonsense"},
       3,
       "error standard input:2: unknown host command !nonsense"},
      {{FAKE_APPLET_PATH, dir + "/commands"},
       {},
       3,
       "error " + dir + "/commands:2: unknown variable typo"},
      {{"--help"}, {}, 0, "usage: qlt_host [options] LIBRARY [COMMAND_FILE...]"},
      {{FAKE_APPLET_PATH}, {"Static"}, 0, "reply Static: [static] success"},
  };
  for (const Case& c : cases) {
    vorbtest::ScriptRun run = RunHostAsSeen({}, c.arguments, c.input);
    EXPECT_EQ(run.status, c.status) << run.Text();
    EXPECT_TRUE(run.Has(c.shown)) << c.shown << "\n" << run.Text();
    if (c.status == 2) {
      EXPECT_FALSE(run.Has("initialize")) << "loaded before its arguments were checked\n"
                                          << run.Text();
    }
  }
}

TEST(QltHost, HelpGoesToStandardOutput) {
  HostRun run = RunHost({"--help"}, {});
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0], "usage: qlt_host [options] LIBRARY [COMMAND_FILE...]");
}

// "-" is standard input wherever it stands among the command files.
TEST(QltHost, DashReadsStandardInputInAnyPosition) {
  std::string dir = vorbtest::MakeTempDir("qlt");
  vorbtest::WriteFile(dir + "/first", "Echo first\n");
  vorbtest::WriteFile(dir + "/last", "Echo last\n");
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> replies;
  };
  const Case cases[] = {
      {{dir + "/first", "-", dir + "/last"}, {"first", "typed", "last"}},
      {{"-", dir + "/last"}, {"typed", "last"}},
      {{dir + "/first", "-"}, {"first", "typed"}},
      {{}, {"typed"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {FAKE_APPLET_PATH};
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    HostRun run = RunHost(arguments, {"Echo typed"});
    std::vector<std::string> expected;
    for (const std::string& reply : c.replies)
      expected.push_back("reply Echo: [allocated] " + reply);
    EXPECT_EQ(Only(run.lines, "reply "), expected);
    EXPECT_EQ(run.status, 0);
  }
}

// A listening unix socket: a session bus as far as a connection goes.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& path)
      : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listening_ = fd_ >= 0 &&
                 bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 4) == 0;
  }
  ~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
  }
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

TEST(QltHost, WarnsOnceWhenNoSessionBusAnswers) {
  std::string dir = vorbtest::MakeTempDir("bus");
  ListeningSocket bus(dir + "/bus");
  ASSERT_TRUE(bus.listening());
  const std::string warning = "qlt_host: no keychain: passwords will not be kept";
  struct Case {
    std::vector<std::string> environment;
    std::string reason;  // "" for no warning
  };
  const Case cases[] = {
      {{"-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + dir + "/none"},
       "(no session bus: DBUS_SESSION_BUS_ADDRESS is unset and there is no $XDG_RUNTIME_DIR/bus)"},
      {{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/missing"},
       "(no session bus answers at unix:path=" + dir + "/missing: No such file or directory)"},
      {{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/bus"}, ""},
      {{"-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + dir}, ""},
      {{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/missing;unix:path=" + dir + "/bus"}, ""},
      {{"DBUS_SESSION_BUS_ADDRESS=tcp:host=127.0.0.1,port=1"}, ""},
  };
  for (const Case& c : cases) {
    vorbtest::ScriptRun run = RunHostAsSeen(c.environment, {FAKE_APPLET_PATH}, {"Static"});
    EXPECT_EQ(run.status, 0) << run.Text();
    if (c.reason.empty()) {
      EXPECT_EQ(Count(run, warning), 0u) << run.Text();
    } else {
      EXPECT_EQ(Count(run, warning), 1u) << run.Text();
      EXPECT_TRUE(run.Has(warning + " " + c.reason)) << run.Text();
    }
  }
}

TEST(QltHost, SaysWhenHomeIsTheUsersOwn) {
  passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  const std::string own = entry->pw_dir;
  const std::string note =
      "qlt_host: HOME is your own home (" + own + "): the library keeps its store in " + own +
      "/.local/share/Zorvan/VORB/nmb.db and writes its log files below " + own + "/Library/Logs";
  struct Case {
    std::vector<std::string> environment;
    bool noted;
  };
  // The fake applet writes nothing below any home.
  const Case cases[] = {
      {{"-u", "XDG_DATA_HOME", "HOME=" + own}, true},
      {{"-u", "XDG_DATA_HOME", "-u", "HOME"}, true},
      {{"-u", "XDG_DATA_HOME"}, false},  // the test's own temporary HOME
  };
  for (const Case& c : cases) {
    vorbtest::ScriptRun run = RunHostAsSeen(c.environment, {FAKE_APPLET_PATH}, {"Static"});
    EXPECT_EQ(run.Has(note), c.noted) << run.Text();
    EXPECT_EQ(Count(run, "HOME is your own home"), c.noted ? 1u : 0u) << run.Text();
  }
}

// On the sanitizer build the leak check runs at exit; the host keeps the
// library mapped for it, so a run that never touched the store ends with the
// status the commands gave.
TEST(QltHost, EndsARunOfTheRealLibraryWithItsDocumentedStatus) {
  struct Case {
    std::string command;
    int status;
  };
  const Case cases[] = {{"SigningOut <zelArgs/>", 0}, {"!nonsense", 3}};
  for (const Case& c : cases) {
    vorbtest::ScriptRun run = RunHostAsSeen({}, {QLTSIGNIN_LIBRARY_PATH}, {c.command});
    EXPECT_EQ(run.status, c.status) << run.Text();
    EXPECT_TRUE(run.Has("finalize 1")) << run.Text();
    EXPECT_FALSE(run.Has("Sanitizer")) << run.Text();
  }
}
