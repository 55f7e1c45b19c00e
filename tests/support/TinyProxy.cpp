/*
 * Runs a tinyproxy process for the lifetime of one object. The constructor calls Start until one
 * attempt succeeds, and Start writes a fresh configuration, launches the program and polls until
 * its port accepts connections or its output reports an error. Everything goes through the given
 * folder: tinyproxy.conf is the input, and tinyproxy.log and stderr.log are the outputs that Start
 * searches. A failed attempt leaves its process in place, and the next Start or the destructor
 * ends it through Stop.
 */
#include "tests/support/TinyProxy.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/LoopbackPorts.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace vorbtest {
namespace {

const char kTinyproxy[] = "/usr/bin/tinyproxy";
constexpr int kStartAttempts = 4;

}  // namespace

TinyProxy::TinyProxy(const std::string& folder, const std::string& user,
                     const std::string& password, const std::vector<int>& connectPorts)
    : folder_(folder) {
  // Each attempt picks a new port, so a port that another process takes between the choice and the
  // bind costs one attempt, not the test.
  for (int attempt = 0; attempt < kStartAttempts && !running_; ++attempt)
    running_ = Start(user, password, connectPorts);
}

TinyProxy::~TinyProxy() { Stop(); }

std::string TinyProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string TinyProxy::log() const { return ReadFile(folder_ + "/tinyproxy.log"); }

bool TinyProxy::Start(const std::string& user, const std::string& password,
                      const std::vector<int>& connectPorts) {
  Stop();
  port_ = FreeLoopbackPort();
  std::string config = "Port " + std::to_string(port_) +
                       "\nListen 127.0.0.1\nTimeout 30\nMaxClients 64\nLogLevel Info\n"
                       "DisableViaHeader Yes\n";
  if (geteuid() == 0) {
    if (const passwd* nobody = getpwnam("nobody")) {
      config += "User nobody\n";
      // The group is looked up by nobody's gid because its name differs between distributions.
      if (const group* nogroup = getgrgid(nobody->pw_gid))
        config += std::string("Group ") + nogroup->gr_name + "\n";
    }
  }
  if (!user.empty()) config += "BasicAuth " + user + " " + password + "\n";
  for (int port : connectPorts) config += "ConnectPort " + std::to_string(port) + "\n";
  WriteFile(folder_ + "/tinyproxy.conf", config);
  Subprocess::Options options;
  // Without a LogFile (which it would open after dropping to nobody) it logs
  // to its standard output.
  options.stdoutPath = folder_ + "/tinyproxy.log";
  options.stderrPath = folder_ + "/stderr.log";
  process_ = std::make_unique<Subprocess>(
      std::vector<std::string>{kTinyproxy, "-d", "-c", folder_ + "/tinyproxy.conf"}, options);
  if (!process_->started()) return false;
  bool failed = false;
  WaitFor([&] {
    failed = log().find("Could not create listening sockets") != std::string::npos ||
             ReadFile(folder_ + "/stderr.log").find("Could not") != std::string::npos;
    return failed || WaitForLoopbackPort(port_, std::chrono::milliseconds(0));
  });
  // A failure message outweighs an answering port, since the listener there may be the process
  // that took the port first.
  return !failed && WaitForLoopbackPort(port_, std::chrono::milliseconds(0));
}

void TinyProxy::Stop() {
  if (!process_) return;
  if (process_->started()) {
    process_->Kill(SIGTERM);
    // Waiting gives the proxy up to ten seconds to exit before its Subprocess object is destroyed.
    process_->Wait(std::chrono::seconds(10));
  }
  process_.reset();
}

}  // namespace vorbtest
