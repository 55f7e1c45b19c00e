// The HTTP client's handling of whatever a server sends back: status line,
// header fields, challenges (a 401 is answered, so its challenge is read and
// a second request made), body, and gzip decoding of the body. A loopback
// server in this process answers every connection with the input bytes and
// then closes; the connector sends a request with a header map, as the
// sign-in does. Its challenge reader also gets the input as a field value.
//
// The send must end (the server closes, so no input can make it wait out its
// time-out), and its result must be one of the codes a response can give.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "utils/http/HTTPAuthChallenges.h"
#include "utils/http/HTTPConnector.h"

namespace {

// Answers each connection with `answer` after reading the request header.
class AnsweringServer {
 public:
  AnsweringServer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 ||
        bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();  // lives as long as the fuzzing process
  }

  int port() const { return port_; }
  void setAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void Serve() {
    for (;;) {
      int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ReadHeader(connection);
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answer = answer_;
      }
      size_t sent = 0;
      while (sent < answer.size()) {
        ssize_t n = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      shutdown(connection, SHUT_WR);
      Drain(connection);
      close(connection);
    }
  }

  static void ReadHeader(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd fd = {connection, POLLIN, 0};
      if (poll(&fd, 1, 2000) <= 0) return;
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<size_t>(n));
    }
  }

  // Waits (briefly) for the client to close, so that it reads every byte.
  static void Drain(int connection) {
    char buffer[4096];
    pollfd fd = {connection, POLLIN, 0};
    while (poll(&fd, 1, 2000) > 0 && recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
  }

  int listenFd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

bool IsResponseResult(int result) {
  return result == 0 || result == 5 || (result >= 65 && result <= 70) || result == 190 ||
         (result >= 401 && result <= 599 && result != 407);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AnsweringServer* server = new AnsweringServer;
  const std::string input(reinterpret_cast<const char*>(data), size);
  VORBUtils::ParseAuthChallenges(input);

  server->setAnswer(input);
  VORBUtils::HTTPConnector connector;
  connector.setAuthCredentials("fuzz-user", "fuzz-password");
  VORBUtils::HTTPRequest request;
  request.url = "http://127.0.0.1";
  request.port = server->port();
  request.path = "/fuzz";
  request.method = "GET";
  request.timeout = 20;
  request.acceptGzip = true;
  std::map<std::string, std::string> headers;
  std::string body;
  int result = connector.sendHTTPRequest(request, &headers, body);
  if (!IsResponseResult(result)) std::abort();
  return 0;
}
