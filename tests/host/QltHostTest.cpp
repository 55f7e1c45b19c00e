// The host program qlt_host, run as a child against the fake applet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace

// Compares the complete output, so an extra, missing or reordered line fails. Both "sent" lines
// precede the reply because the fake sends while processMessage is still running; the asynchronous
// message is delivered after that reply, hence depth 1.
TEST(QltHost, PrintsRepliesMessagesDeliveriesAndLogLines) {
  HostRun run = RunHost({FAKE_APPLET_PATH}, {"Echo <a>b</a>", "SendBack hi", "Unknown"});
  // The fake sends an empty requestID, so nothing stands between "request=" and the next space.
  const std::string from = " from=com.zorvan.QLTSignIn/9.0.1.57/QLTSignIn-1 version=2 request= ";
  std::vector<std::string> expected = {
      "log 30 [FakeApplet|||] Initialize called: " + kStartup,
      "initialize 1",
      "reply Echo: [allocated] <a>b</a>",
      "sent FakeStatus to=Applet/com.zorvan.TestCaller/1.0/caller-1" + from +
          "async=0 log=1 main=0 external=0 payload=<result><status>0</status></result>",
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
  // Static sits between the send and "!deliver" to show that a further command does not trigger
  // the delivery.
  HostRun run = RunHost({"--delivery", "manual", FAKE_APPLET_PATH}, {"SendBack a", "Static", "!deliver"});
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
  // Only the text of the password element is replaced. The substring runs to the end of the line,
  // so anything printed after the payload would fail too.
  EXPECT_EQ(sent[0].substr(sent[0].find("payload=")),
            "payload=(enableLog 0, passwords hidden) <result><password>(hidden)</password></result>");
}

TEST(QltHost, ReadsCommandFilesPayloadFilesAndHostCommands) {
  std::string dir = vorbtest::MakeTempDir("qlt");
  vorbtest::WriteFile(dir + "/payload.xml", "<zelArgs>\n\t<x>1</x>\n</zelArgs>");
  // The commands come from this file, so the child gets no input lines. The reply for FakeStatus
  // has to be set before SendBack, which returns the host's answer as its own reply.
  vorbtest::WriteFile(dir + "/commands",
                      "# a comment, then a blank line\n\n"
                      "Echo @" + dir + "/payload.xml\n"
                      "!reply FakeStatus thanks\n"
                      "SendBack\n"
                      "!finalize done\n");
  HostRun run = RunHost({"--applet-id", "a&b", "--high-dpi", "1", FAKE_APPLET_PATH, dir + "/commands"}, {});
  // Log lines stay in this comparison, since they show the escaped applet ID and the text given to
  // "!finalize".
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
  // Has to be set before the child starts, because the child sees it through the inherited
  // environment.
  setenv("QLT_HOST_TEST_VALUE", "a<b", 1);
  HostRun run = RunHost({FAKE_APPLET_PATH},
                        {"Echo <result><sessionID>ID-1</sessionID></result>", "!set who x&y",
                         "Echo ${sessionID} ${who} ${QLT_HOST_TEST_VALUE}", "Echo ${nobody}"});
  unsetenv("QLT_HOST_TEST_VALUE");
  std::vector<std::string> replies;
  for (const std::string& line : run.lines)
    if (line.rfind("reply ", 0) == 0 || line.rfind("error ", 0) == 0) replies.push_back(line);
  // One value comes from each source: the first Echo reply, "!set" and the environment. Only
  // inserted values are escaped; the markup typed in the first command passes unchanged. The
  // unknown name yields an error instead of a reply, and status 3 despite the earlier successes.
  EXPECT_EQ(replies, (std::vector<std::string>{
                         "reply Echo: [allocated] <result><sessionID>ID-1</sessionID></result>",
                         "reply Echo: [allocated] ID-1 x&amp;y a&lt;b",
                         "error unknown variable nobody"}));
  EXPECT_EQ(run.status, 3);
}

TEST(QltHost, ExitStatusTellsUsageLoadAndCommandErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> input;
    int status;
  };
  // Status 2 covers a missing library path and an unknown delivery mode, 1 a library that cannot
  // be loaded, 3 a command that fails after loading.
  const Case cases[] = {
      {{}, {}, 2},
      {{"--delivery", "sometimes", FAKE_APPLET_PATH}, {}, 2},
      {{"/nonexistent/libnothing.so"}, {}, 1},
      {{FAKE_APPLET_PATH}, {"Echo @/nonexistent/payload"}, 3},
      {{FAKE_APPLET_PATH}, {"!nonsense"}, 3},
      {{FAKE_APPLET_PATH}, {"Static"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RunHost(c.arguments, c.input).status, c.status);
}
