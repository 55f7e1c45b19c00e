#include "tests/support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tuple>
#include <utility>

#include "tests/support/TestEnv.h"

namespace vorbtest {
namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A socket bound to a port of the kernel's choice, and that port; -1 for both
// on failure.
std::pair<int, int> BoundLoopbackSocket() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {-1, -1};
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  // Port 0 only asks for a choice; getsockname then overwrites `address` with the port actually
  // given, in network byte order.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return {-1, -1};
  }
  return {fd, ntohs(address.sin_port)};
}

}  // namespace

int FreeLoopbackPort() {
  auto [fd, port] = BoundLoopbackSocket();
  if (fd >= 0) close(fd);
  return port;
}

RefusingLoopbackPort::RefusingLoopbackPort() { std::tie(fd_, port_) = BoundLoopbackSocket(); }

RefusingLoopbackPort::~RefusingLoopbackPort() {
  if (fd_ >= 0) close(fd_);
}

bool WaitForLoopbackPort(int port, std::chrono::milliseconds deadline) {
  return WaitFor(
      [port] {
        // Each attempt takes a new socket, because one whose connect failed cannot be portably
        // used again.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in address = LoopbackAddress(port);
        bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return accepted;
      },
      deadline);
}

}  // namespace vorbtest
