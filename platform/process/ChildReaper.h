#pragma once
// ChildReaper: reaps the children that the process runner started without
// waiting for them, so that none of them stays a zombie.
//
// One process-wide object, made on first use. Its thread starts with the first
// adopted child and watches each child through a pidfd (or, where the kernel
// has none, checks them every 100 ms); it reaps a child as soon as it ends.
// The object is destroyed at process exit or when the library is unloaded: its
// thread is stopped and joined then, children that have ended are reaped and
// children still running are left to the system.
//
// Thread-safe.

#include <sys/types.h>

#include <memory>

namespace platform {

class ChildReaper {
 public:
  static ChildReaper& Instance();

  // Takes over the waiting for a child of this process.
  void Adopt(pid_t pid);

  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

 private:
  ChildReaper();
  struct State;
  void Run();
  std::unique_ptr<State> state_;
};

}  // namespace platform
