/*
 * Serves HTTP on a loopback port from one thread and answers each complete request with the next
 * action of a script the test has queued. Connections are handled one after another, with one
 * request each. The script, the recorded requests and the count of streamed bytes are shared
 * between the test and the serving thread under mutex_, and arrived_ wakes a test that waits for
 * requests. The waits on sockets also watch a pipe, through which the destructor ends them.
 */
#include "tests/support/ScriptedHTTPServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorbtest {
namespace {

// send may take only part of the bytes, so the loop goes on from what was sent. MSG_NOSIGNAL turns
// a connection closed by the client into an error return; otherwise SIGPIPE could end the test
// program.
bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// For "  close\t" begin is 2 and end is 6, so 5 characters are kept. Text of blanks alone gives an
// empty string.
std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Names are compared without regard to case, as HTTP requires, and the first match wins;
// fieldCount shows whether a field was repeated.
std::optional<std::string> RecordedRequest::field(const std::string& name) const {
  for (const auto& entry : fields)
    if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return entry.second;
  return std::nullopt;
}

size_t RecordedRequest::fieldCount(const std::string& name) const {
  size_t count = 0;
  for (const auto& entry : fields)
    if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) ++count;
  return count;
}

// Splits at the first blank line. For "GET / HTTP/1.1\r\nHost: a\r\n\r\n" headerEnd is 23, so the
// head is 23 characters long and the body starts at 27. Without a blank line the whole text is the
// head and the body stays empty.
RecordedRequest ParseRecordedRequest(const std::string& raw) {
  RecordedRequest request;
  request.raw = raw;
  size_t headerEnd = raw.find("\r\n\r\n");
  std::string head = raw.substr(0, headerEnd);
  if (headerEnd != std::string::npos) request.body = raw.substr(headerEnd + 4);
  size_t at = 0;
  bool first = true;
  while (at <= head.size()) {
    size_t end = head.find("\r\n", at);
    // The last line of the head has no line end of its own. In the example above, end becomes 23
    // and at 25, which ends the loop.
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    at = end + 2;
    if (first) {
      request.requestLine = line;
      first = false;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.fields.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
  }
  return request;
}

ScriptedHTTPServer::ScriptedHTTPServer() {
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in the address is 0, so the kernel picks a free one, and getsockname reads it back
  // for url().
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return;
  }
  listenFd_ = fd;
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses listenFd_ and the pipe from its first step.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedHTTPServer::~ScriptedHTTPServer() {
  // Nothing reads this byte, so the pipe stays readable and every later wait ends as well. The
  // descriptors are closed only after the join, while no thread can still be using them.
  if (wakeFds_[1] >= 0) {
    char stop = 's';
    (void)!write(wakeFds_[1], &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  for (int fd : wakeFds_)
    if (fd >= 0) close(fd);
}

std::string ScriptedHTTPServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ScriptedHTTPServer::Then(Action action) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(action));
}

void ScriptedHTTPServer::Then(const std::vector<Action>& actions) {
  // The lock is taken per action by the single form and must not be held here too, since
  // std::mutex cannot be locked twice by one thread. A request may arrive between two additions.
  for (const Action& action : actions) Then(action);
}

std::vector<RecordedRequest> ScriptedHTTPServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t ScriptedHTTPServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

bool ScriptedHTTPServer::WaitForRequests(size_t count, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  // count is the total since the server started, not the number of new requests: with 2 recorded,
  // waiting for 3 needs one more. If the total is already reached it returns at once.
  return arrived_.wait_for(lock, deadline, [&] { return requests_.size() >= count; });
}

std::string ScriptedHTTPServer::Response(
    int status, const std::vector<std::pair<std::string, std::string>>& fields,
    const std::string& body, const std::string& reason) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& field : fields) response += field.first + ": " + field.second + "\r\n";
  // These two fields are added to every response, so callers leave them out of `fields`.
  // "Connection: close" fits Handle, which serves one request per connection.
  response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return response + body;
}

ScriptedHTTPServer::Action ScriptedHTTPServer::NextAction() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A request beyond the script is closed without an answer, so the client is not left waiting.
  if (script_.empty()) return Action::CloseWithoutAnswer();
  Action action = std::move(script_.front());
  script_.pop_front();
  return action;
}

bool ScriptedHTTPServer::WaitReadable(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  for (;;) {
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The stop byte is checked first, so stopping wins even when the socket is ready too.
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) return false;
    // Errors and hang-ups count as readable as well; the caller's next accept or recv then reports
    // them.
    if (fds[0].revents != 0) return true;
  }
}

void ScriptedHTTPServer::Serve() {
  while (WaitReadable(listenFd_)) {
    int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Handle(connection);
    close(connection);
  }
}

// Collects bytes until the head and the announced body are there. With the head ending at 23 and a
// Content-Length of 5, expected is 23 + 4 + 5 = 32. Without that field the request is complete at
// the blank line. False means that the client left, an error occurred or the server is stopping.
bool ScriptedHTTPServer::ReadRequest(int connection, std::string& raw) {
  size_t expected = std::string::npos;
  char buffer[16384];
  for (;;) {
    if (expected != std::string::npos && raw.size() >= expected) return true;
    if (!WaitReadable(connection)) return false;
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    raw.append(buffer, static_cast<size_t>(n));
    size_t headerEnd = raw.find("\r\n\r\n");
    if (expected == std::string::npos && headerEnd != std::string::npos) {
      RecordedRequest head = ParseRecordedRequest(raw.substr(0, headerEnd + 4));
      std::optional<std::string> length = head.field("Content-Length");
      expected = headerEnd + 4 + (length ? std::strtoul(length->c_str(), nullptr, 10) : 0);
    }
  }
}

// Reads and discards until the client closes. Closing a socket that still has unread data can
// reset the connection and cost the client the end of its reply.
void ScriptedHTTPServer::WaitUntilClosed(int connection) {
  char buffer[4096];
  while (WaitReadable(connection)) {
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

void ScriptedHTTPServer::Relay(int client, int port) {
  int upstream = ConnectLoopback(port);
  // The client has already been told that the tunnel is up, so a failed connection shows to it as
  // a close.
  if (upstream < 0) return;
  pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  char buffer[16384];
  for (;;) {
    int ready = poll(fds, 3, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[2].revents != 0) break;
    bool done = false;
    for (int side = 0; side < 2 && !done; ++side) {
      if (fds[side].revents == 0) continue;
      ssize_t n = recv(fds[side].fd, buffer, sizeof buffer, 0);
      // 1 - side is the opposite end: data from the client (0) goes to upstream (1) and the
      // reverse. An end of data or an error on either side finishes both directions.
      if (n <= 0 || !SendAll(fds[1 - side].fd, std::string(buffer, static_cast<size_t>(n))))
        done = true;
    }
    if (done) break;
  }
  close(upstream);
}

void ScriptedHTTPServer::StreamFiller(int connection) {
  const std::string filler(64 * 1024, 'x');
  pollfd fds[2] = {{connection, POLLOUT, 0}, {wakeFds_[0], POLLIN, 0}};
  for (;;) {
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP)) != 0) return;
    // The socket is in blocking mode and may have room for less than the 65536 bytes offered.
    // MSG_DONTWAIT takes what fits and returns to poll, where a stop is noticed.
    ssize_t n = send(connection, filler.data(), filler.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts what the kernel accepted, which can be more than the client has read. The total runs
    // across connections and leaves out the action's own bytes.
    streamed_ += static_cast<size_t>(n);
  }
}

size_t ScriptedHTTPServer::StreamedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streamed_;
}

void ScriptedHTTPServer::Handle(int connection) {
  std::string raw;
  // An incomplete request is not recorded and uses up no action.
  if (!ReadRequest(connection, raw)) return;
  Action action = NextAction();
  {
    // Recorded before the answer is sent, so a client that has its reply can count on finding the
    // request in Requests().
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(ParseRecordedRequest(raw));
  }
  arrived_.notify_all();
  switch (action.kind) {
    case Action::kReply:
      SendAll(connection, action.bytes);
      // Ends the sending side only: the client sees the end of the reply, while the socket stays
      // open for WaitUntilClosed to read from.
      shutdown(connection, SHUT_WR);
      WaitUntilClosed(connection);
      break;
    case Action::kSilent:
      SendAll(connection, action.bytes);
      WaitUntilClosed(connection);
      break;
    case Action::kClose:
      break;
    case Action::kStream:
      if (SendAll(connection, action.bytes)) StreamFiller(connection);
      break;
    case Action::kTunnel:
      if (SendAll(connection, "HTTP/1.1 200 Connection established\r\n\r\n"))
        Relay(connection, action.tunnelPort);
      break;
  }
}

}  // namespace vorbtest
