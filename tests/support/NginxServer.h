#pragma once
// A real nginx for tests, started on 127.0.0.1 in a folder of the test and
// always stopped with the object.
//
// It runs in the foreground as one process (no workers, so nothing outlives
// it, and running as root in CI needs no "user" directive), with its pid
// file, logs and every *_temp_path below the folder. The caller gives the
// server blocks for the ports handed to it; when nginx cannot bind one of
// them (another process took it meanwhile) it is started again on new ports.
//
// One thread uses an object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorbtest {

class Subprocess;

class NginxServer {
 public:
  // The server blocks of the http{} context for the given ports.
  using ServerBlocks = std::function<std::string(const std::vector<int>& ports)>;

  NginxServer(const std::string& folder, size_t portCount, ServerBlocks servers);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Accepting on every port.
  bool running() const { return running_; }
  int port(size_t index) const { return ports_.at(index); }
  const std::string& folder() const { return folder_; }
  std::string errorLog() const;

 private:
  bool Start(const ServerBlocks& servers, size_t portCount);
  void Stop();

  std::string folder_;
  std::vector<int> ports_;
  std::unique_ptr<Subprocess> process_;
  bool running_ = false;
};

// "user:<apr1 hash>" for an htpasswd file, made with `openssl passwd -apr1`.
std::string HtpasswdLine(const std::string& user, const std::string& password);

}  // namespace vorbtest
