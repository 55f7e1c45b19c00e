#pragma once
// Free ports and readiness checks on 127.0.0.1 for tests that start servers.

#include <chrono>

namespace vorbtest {

// A port on 127.0.0.1 that was free a moment ago (the kernel's choice for
// port 0). A server started on it may still lose a race; starters retry.
int FreeLoopbackPort();

// A port on 127.0.0.1 held bound but not listening for the life of the
// object: every connection to it is refused, and no other server can take it
// meanwhile.
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort();
  ~RefusingLoopbackPort();
  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

  // -1 when no port could be bound.
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

// Polls until something accepts connections on 127.0.0.1:port; true when it
// did before the deadline.
bool WaitForLoopbackPort(int port, std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace vorbtest
