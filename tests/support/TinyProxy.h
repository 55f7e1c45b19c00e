#pragma once
// A real tinyproxy for tests: an HTTP proxy on 127.0.0.1 and a free port,
// optionally asking for Basic proxy credentials, started in the foreground in
// a folder of the test and always stopped with the object. Running as root
// (CI), it drops to the user "nobody" after start.
//
// One thread uses an object.

#include <memory>
#include <string>
#include <vector>

namespace vorbtest {

class Subprocess;

class TinyProxy {
 public:
  // `user` empty: no credentials asked. `connectPorts`: the ports that CONNECT
  // (https through the proxy) may reach.
  TinyProxy(const std::string& folder, const std::string& user, const std::string& password,
            const std::vector<int>& connectPorts = {});
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  bool running() const { return running_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string url() const;
  std::string log() const;

 private:
  bool Start(const std::string& user, const std::string& password,
             const std::vector<int>& connectPorts);
  void Stop();

  std::string folder_;
  int port_ = 0;
  std::unique_ptr<Subprocess> process_;
  bool running_ = false;
};

}  // namespace vorbtest
