#pragma once
// A scripted HTTP server on 127.0.0.1 for tests that pin the exact wire.
//
// It accepts one connection at a time, reads one whole request from it (the
// header up to the empty line, then as many body bytes as its Content-Length
// says), records the raw bytes, and then does the next action of its script:
// send given bytes and close, stay silent until the client goes away (after
// sending some bytes, or none), close without an answer, or play a proxy's tunnel (answer a CONNECT
// with 200 and relay bytes to another local port), or send given bytes and then stream filler bytes
// until the client goes away. When the script is used up it closes each further connection without
// an answer.
//
// Responses are raw bytes, so a test can send anything: many fields, NUL
// bytes in a body, broken gzip, a status line of its own. Response() builds
// the usual form.
//
// The server runs on a thread of its own; every public member may be called
// from any thread. The destructor stops it and closes every socket.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorbtest {

// One request as the server received it.
struct RecordedRequest {
  std::string raw;          // every byte, header and body
  std::string requestLine;  // "POST /path HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;

  // The value of the first field of that name (any case), or nothing.
  std::optional<std::string> field(const std::string& name) const;
  // How many fields have that name (any case).
  size_t fieldCount(const std::string& name) const;
};

class ScriptedHTTPServer {
 public:
  struct Action {
    enum Kind { kReply, kSilent, kClose, kTunnel, kStream };
    Kind kind = kClose;
    std::string bytes;   // kReply, kSilent: what is sent first
    int tunnelPort = 0;  // kTunnel: where the tunnel leads (127.0.0.1)

    static Action Reply(std::string bytes) { return {kReply, std::move(bytes), 0}; }
    static Action Silent(std::string first = std::string()) {
      return {kSilent, std::move(first), 0};
    }
    static Action CloseWithoutAnswer() { return {kClose, std::string(), 0}; }
    static Action Tunnel(int port) { return {kTunnel, std::string(), port}; }
    // Sends `first`, then filler bytes without end.
    static Action Stream(std::string first) { return {kStream, std::move(first), 0}; }
  };

  ScriptedHTTPServer();
  ~ScriptedHTTPServer();
  ScriptedHTTPServer(const ScriptedHTTPServer&) = delete;
  ScriptedHTTPServer& operator=(const ScriptedHTTPServer&) = delete;

  bool listening() const { return listenFd_ >= 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string url() const;

  // Appends actions to the script.
  void Then(Action action);
  void Then(const std::vector<Action>& actions);

  std::vector<RecordedRequest> Requests() const;
  size_t RequestCount() const;
  // How many filler bytes the streaming actions have sent so far.
  size_t StreamedBytes() const;
  // Waits until at least `count` requests arrived; true when they did.
  bool WaitForRequests(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));

  // "HTTP/1.1 <status> <reason>", the fields, "Content-Length" and
  // "Connection: close", an empty line, the body.
  static std::string Response(int status,
                              const std::vector<std::pair<std::string, std::string>>& fields = {},
                              const std::string& body = std::string(),
                              const std::string& reason = "Scripted");

 private:
  void Serve();
  void Handle(int connection);
  // Reads one request; false when the client went away first or the server stops.
  bool ReadRequest(int connection, std::string& raw);
  void WaitUntilClosed(int connection);
  void Relay(int client, int port);
  // Sends filler until the client goes away or the server stops.
  void StreamFiller(int connection);
  // Waits until `fd` is readable; false when the server stops first.
  bool WaitReadable(int fd);
  Action NextAction();

  int listenFd_ = -1;
  int port_ = 0;
  int wakeFds_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Action> script_;
  std::vector<RecordedRequest> requests_;
  size_t streamed_ = 0;
  std::thread thread_;
};

RecordedRequest ParseRecordedRequest(const std::string& raw);

}  // namespace vorbtest
