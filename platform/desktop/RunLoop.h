#pragma once
// RunLoop: the calling thread's event loop, and the clock that the desktop
// waits measure themselves by.
//
// Operations that wait for the desktop (an application to show up, other
// programs to end) look again at fixed intervals and let the thread's events
// run in between, up to a limit of some seconds. On Linux the library has no
// event loop of its own: RunFor pauses the calling thread, and Now is the
// monotonic clock. Tests install a fake whose RunFor moves a clock of its own
// forward at once, so the 10 and 30 second waits pass without waiting.
//
// Thread-safe.

#include <chrono>

namespace platform {

class RunLoop {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~RunLoop() = default;

  virtual Clock::time_point Now() = 0;
  // Runs the calling thread's events for `interval` (on Linux: pauses).
  virtual void RunFor(std::chrono::milliseconds interval) = 0;

  static RunLoop& Current();
  static void Install(RunLoop* loop);  // null: the Linux one
};

}  // namespace platform
