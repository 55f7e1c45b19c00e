// scripts/run.sh, the main job, for what it prints: its phases, its verdict
// and what failed. It builds small trees of its own here (QLT_SOURCE,
// QLT_BUILD): one whose build fails, and one whose "library" is the fake
// applet and whose host is this build's qlt_host, so that a run takes a
// second, not a release build of the library. The cases that play start the
// stand-in server (nginx) and a keychain (gnome-keyring) each, a second or
// so per case.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptRun.h"
#include "tests/support/TestEnv.h"

namespace {

const std::string kRun = std::string(VORB_SOURCE_DIR) + "/scripts/run.sh";
const auto kBuildDeadline = std::chrono::seconds(120);

// The environment of a run against a tree whose build copies the fake applet
// and qlt_host into place, with no variable of the caller's in the way.
std::vector<std::string> FakeTree() {
  std::string tree = vorbtest::MakeTempDir("tree");
  vorbtest::WriteFile(
      tree + "/CMakeLists.txt",
      "cmake_minimum_required(VERSION 3.25)\n"
      "project(fake NONE)\n"
      "add_custom_target(QLTSignIn COMMAND ${CMAKE_COMMAND} -E copy " FAKE_APPLET_PATH
      " ${CMAKE_BINARY_DIR}/applet/libQLTSignIn.so)\n"
      "add_custom_target(qlt_host COMMAND ${CMAKE_COMMAND} -E copy " QLT_HOST_PATH
      " ${CMAKE_BINARY_DIR}/host/qlt_host)\n");
  return {"-u",
          "QLT_URL",
          "-u",
          "QLT_PORT",
          "-u",
          "QLT_KEEP",
          "QLT_SOURCE=" + tree,
          "QLT_BUILD=" + vorbtest::MakeTempDir("build")};
}

std::string Commands(const std::vector<std::string>& lines) {
  std::string path = vorbtest::MakeTempDir("commands") + "/commands.txt";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  vorbtest::WriteFile(path, text);
  return path;
}

std::string Authorised(const std::string& status, const std::string& authStatus) {
  return "Tell Keyfold_QLTAuthorizeStatus <result><status>" + status + "</status><authStatus>" +
         authStatus + "</authStatus><username>demo</username><password>secret</password></result>";
}

std::string Fetched(const std::string& status, const std::string& authStatus) {
  return "Tell Keyfold_FetchUserCredentialStatus <result><status>" + status +
         "</status><authStatus>" + authStatus +
         "</authStatus><username></username><password></password></result>";
}

// A loopback port something listens on, for as long as the object lives.
class ListeningPort {
 public:
  ListeningPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(fd_, 4) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~ListeningPort() {
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = -1;
};

}  // namespace

TEST(RunScript, RefusesWhatItCannotUseBeforeBuilding) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string shown;
  };
  const std::string dir = vorbtest::MakeTempDir("dir");
  const Case cases[] = {
      {{},
       {"/nonexistent/commands.txt"},
       "run.sh: cannot read /nonexistent/commands.txt: No such file or directory"},
      {{}, {"-", dir}, "run.sh: cannot read " + dir + ": Is a directory"},
      {{"QLT_PORT=http"}, {}, "run.sh: QLT_PORT=http is not a port number"},
      {{"QLT_URL=http://127.0.0.1:1"}, {}, "run.sh: QLT_URL needs QLT_USER and QLT_PASSWORD"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment = {"-u", "QLT_USER", "-u", "QLT_URL", "-u", "QLT_PORT"};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    std::vector<std::string> argv = {kRun};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    vorbtest::ScriptRun run = vorbtest::RunScript(environment, argv);
    EXPECT_EQ(run.status, 2) << run.Text();
    EXPECT_TRUE(run.Has(c.shown)) << c.shown << "\n" << run.Text();
    EXPECT_FALSE(run.Has("building")) << run.Text();
  }
}

TEST(RunScript, ABrokenBuildShowsTheCompilerErrorAndWhereTheLogIs) {
  std::string tree = vorbtest::MakeTempDir("broken");
  std::string build = vorbtest::MakeTempDir("build");
  vorbtest::WriteFile(
      tree + "/CMakeLists.txt",
      "cmake_minimum_required(VERSION 3.25)\nproject(broken CXX)\n"
      "add_library(QLTSignIn SHARED broken.cpp)\nadd_executable(qlt_host host.cpp)\n");
  vorbtest::WriteFile(tree + "/broken.cpp", "int broken( { return 0; }\n");
  vorbtest::WriteFile(tree + "/host.cpp", "int main() { return 0; }\n");
  vorbtest::ScriptRun run =
      vorbtest::RunScript({"QLT_SOURCE=" + tree, "QLT_BUILD=" + build}, {kRun}, {}, kBuildDeadline);
  EXPECT_EQ(run.status, 1) << run.Text();
  EXPECT_TRUE(run.Has("run.sh: building the library and qlt_host into " + build)) << run.Text();
  bool compilerError = false;
  for (const std::string& line : run.lines)
    compilerError = compilerError || (line.find("broken.cpp:1:") != std::string::npos &&
                                      line.find("error") != std::string::npos);
  EXPECT_TRUE(compilerError) << run.Text();
  EXPECT_TRUE(run.Has("run.sh: the build failed (above, the end of its log; all of it in " + build +
                      "/build.log)"))
      << run.Text();
  EXPECT_NE(vorbtest::ReadFile(build + "/build.log").find("broken.cpp"), std::string::npos);
  EXPECT_FALSE(run.Has("stand-in")) << run.Text();
}

TEST(RunScript, EndsWithAVerdict) {
  struct Case {
    std::vector<std::string> commands;
    int status;
    std::string verdict;
  };
  const Case cases[] = {
      {{Authorised("0", "0")}, 0, "run.sh: signed in as demo"},
      {{Authorised("0", "0"), Fetched("0", "0")},
       0,
       "run.sh: signed in as demo, and again with the credentials the keychain kept"},
      {{Authorised("0", "401")},
       1,
       "run.sh: not signed in as demo: status 0 (done), authStatus 401 (user name or password "
       "refused)"},
      {{Authorised("0", "0"), Fetched("25", "-100000")},
       1,
       "run.sh: signed in as demo, but not again with the stored credentials: status 25 (stored "
       "credentials not "
       "found or not readable), authStatus -100000 (no request made)"},
      {{"Static"}, 0, ""},
      {{"!nosuch"}, 1, "run.sh: a command could not be carried out (the error lines above)"},
  };
  const std::vector<std::string> tree = FakeTree();
  for (const Case& c : cases) {
    std::string commands = Commands(c.commands);
    vorbtest::ScriptRun run = vorbtest::RunScript(tree, {kRun, commands}, {}, kBuildDeadline);
    EXPECT_EQ(run.status, c.status) << run.Text();
    ASSERT_FALSE(run.lines.empty());
    std::string verdict =
        c.verdict.empty() ? "run.sh: played " + commands + "; it signed nobody in" : c.verdict;
    EXPECT_EQ(run.lines.back(), verdict) << run.Text();
    for (const std::string& phase : std::vector<std::string>{
             "run.sh: checking the packages", "run.sh: building the library and qlt_host",
             "run.sh: stand-in QLT server at http://127.0.0.1:", "run.sh: keychain started",
             "run.sh: playing " + commands})
      EXPECT_TRUE(run.Has(phase)) << phase << "\n" << run.Text();
  }
}

// QLT_PORT pins the stand-in's port; QLT_KEEP=1 keeps the temporary home and
// says where; "-" among the command files is standard input.
TEST(RunScript, PinsThePortKeepsItsHomeAndReadsStandardInput) {
  std::vector<std::string> environment = FakeTree();
  const int port = vorbtest::FreeLoopbackPort();
  environment.insert(environment.end(), {"QLT_PORT=" + std::to_string(port), "QLT_KEEP=1"});
  std::string commands = Commands({"Echo from the file"});
  vorbtest::ScriptRun run = vorbtest::RunScript(
      environment, {kRun, commands, "-"}, {"Echo typed", Authorised("0", "0")}, kBuildDeadline);
  EXPECT_EQ(run.status, 0) << run.Text();
  EXPECT_TRUE(run.Has("run.sh: stand-in QLT server at http://127.0.0.1:" + std::to_string(port) +
                      " (user demo)"))
      << run.Text();
  EXPECT_TRUE(run.Has("run.sh: playing " + commands + ", then standard input")) << run.Text();
  EXPECT_TRUE(run.Has("reply Echo: [allocated] from the file")) << run.Text();
  EXPECT_TRUE(run.Has("reply Echo: [allocated] typed")) << run.Text();
  std::string kept;
  for (const std::string& line : run.lines)
    if (line.rfind("run.sh: kept ", 0) == 0) kept = line.substr(13, line.size() - 14);
  ASSERT_FALSE(kept.empty()) << run.Text();
  EXPECT_TRUE(
      run.Has("  its store                    " + kept + "/home/.local/share/Zorvan/VORB/nmb.db"))
      << run.Text();
  EXPECT_TRUE(
      vorbtest::WaitFor([&] { return access((kept + "/server/access.log").c_str(), F_OK) == 0; },
                        std::chrono::seconds(1)))
      << "the stand-in's logs are kept";
  EXPECT_EQ(run.lines.back(), "run.sh:   the stand-in's logs          " + kept + "/server");
}

TEST(RunScript, SaysWhenThePinnedPortIsTaken) {
  ListeningPort taken;
  ASSERT_GT(taken.port(), 0);
  std::vector<std::string> environment = FakeTree();
  environment.push_back("QLT_PORT=" + std::to_string(taken.port()));
  vorbtest::ScriptRun run =
      vorbtest::RunScript(environment, {kRun, Commands({"Static"})}, {}, kBuildDeadline);
  EXPECT_EQ(run.status, 1) << run.Text();
  EXPECT_TRUE(run.Has("run.sh: the stand-in QLT server cannot listen on QLT_PORT=" +
                      std::to_string(taken.port()) + ": the port is in use"))
      << run.Text();
  EXPECT_FALSE(run.Has("playing")) << run.Text();
}
