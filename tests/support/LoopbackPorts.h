#pragma once
// Free ports and readiness checks on 127.0.0.1 for tests that start servers.

#include <chrono>

namespace vorbtest {

// A port on 127.0.0.1 that was free a moment ago (the kernel's choice for
// port 0). A server started on it may still lose a race; starters retry.
int FreeLoopbackPort();

// Polls until something accepts connections on 127.0.0.1:port; true when it
// did before the deadline.
bool WaitForLoopbackPort(int port, std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace vorbtest
