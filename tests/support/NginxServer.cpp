/*
 * Writes an nginx configuration for newly picked ports, runs nginx on it in the foreground and
 * reports it as running once the ports accept connections. The constructor makes up to four
 * attempts through Start, which first stops the process of the attempt before and then picks new
 * ports. The destructor ends the last process. Everything nginx writes by this configuration goes
 * below the caller's folder.
 */
#include "tests/support/NginxServer.h"

#include <signal.h>

#include <chrono>

#include "platform/process/ProcessRunner.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace vorbtest {
namespace {

const char kNginx[] = "/usr/sbin/nginx";
constexpr int kStartAttempts = 4;

}  // namespace

NginxServer::NginxServer(const std::string& folder, size_t portCount, ServerBlocks servers)
    : folder_(folder) {
  // running_ is set only here, so it tells how the start went and does not change if nginx ends
  // later.
  for (int attempt = 0; attempt < kStartAttempts && !running_; ++attempt)
    running_ = Start(servers, portCount);
}

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::errorLog() const { return ReadFile(folder_ + "/error.log"); }

bool NginxServer::Start(const ServerBlocks& servers, size_t portCount) {
  Stop();
  // Cleared so that port(0) refers to the latest attempt; the caller's server blocks are generated
  // again for the new numbers.
  ports_.clear();
  for (size_t i = 0; i < portCount; ++i) ports_.push_back(FreeLoopbackPort());
  const std::string& d = folder_;
  std::string config = "master_process off;\npid " + d + "/nginx.pid;\nerror_log " + d +
                       "/error.log info;\nevents { worker_connections 512; }\nhttp {\n"
                       "  access_log " +
                       d +
                       "/access.log;\n"
                       "  client_body_temp_path " +
                       d +
                       "/client_body_temp;\n"
                       "  proxy_temp_path " +
                       d +
                       "/proxy_temp;\n"
                       "  fastcgi_temp_path " +
                       d +
                       "/fastcgi_temp;\n"
                       "  uwsgi_temp_path " +
                       d +
                       "/uwsgi_temp;\n"
                       "  scgi_temp_path " +
                       d +
                       "/scgi_temp;\n"
                       "  default_type text/plain;\n" +
                       servers(ports_) + "\n}\n";
  WriteFile(d + "/nginx.conf", config);
  Subprocess::Options options;
  options.stderrPath = d + "/stderr.log";
  // -e names the error log for messages that come before the configuration has been read. With
  // "daemon off;" nginx does not detach, so process_ is nginx itself and Stop can signal it and
  // wait for it.
  process_ = std::make_unique<Subprocess>(
      std::vector<std::string>{kNginx, "-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log",
                               "-g", "daemon off;"},
      options);
  if (!process_->started()) return false;
  // Ready when every port accepts; given up at once when nginx reports an
  // emergency (a port taken meanwhile, say), which ends it.
  bool failed = false;
  for (int port : ports_) {
    WaitFor([&] {
      failed = errorLog().find("[emerg]") != std::string::npos ||
               ReadFile(d + "/stderr.log").find("[emerg]") != std::string::npos;
      return failed || WaitForLoopbackPort(port, std::chrono::milliseconds(0));
    });
    if (failed || !WaitForLoopbackPort(port, std::chrono::milliseconds(0))) return false;
  }
  return true;
}

void NginxServer::Stop() {
  if (!process_) return;
  // A Subprocess object can exist without a running program when the start failed; there is then
  // nothing to signal or wait for.
  if (process_->started()) {
    process_->Kill(SIGTERM);
    process_->Wait(std::chrono::seconds(10));
  }
  process_.reset();
}

// The trailing line end is removed because an htpasswd entry is one line: a program output of
// "abc\n" for user "u" gives "u:abc".
std::string HtpasswdLine(const std::string& user, const std::string& password) {
  platform::ProcessOptions options;
  options.captureOutput = true;
  options.timeLimit = std::chrono::seconds(30);
  platform::ProcessResult result =
      platform::RunProcess("/usr/bin/openssl", {"passwd", "-apr1", password}, options);
  std::string hash = result.output;
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  return user + ":" + hash;
}

}  // namespace vorbtest
