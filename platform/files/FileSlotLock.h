#pragma once
// FileSlotLock: an exclusive lock of one slot of a lock file, shared by every
// process and every thread that locks the same file. A slot is a byte offset
// of the file; the file itself stays empty (a lock may lie beyond its end), so
// one file holds as many independent locks as there are slots.
//
// The lock is an open file description lock: each object opens the file on
// its own, so two objects exclude each other also inside one process, and the
// kernel gives the slot back when the object closes its descriptor, also when
// the holder's process is killed; no lock ever outlives its holder. The
// descriptor closes on exec; a child forked without exec shares the slot until
// it ends. Not recursive: a second object on a slot that this thread holds
// waits for ever.
// One object is used by one thread at a time.

#include <cstdint>
#include <string>

#include "platform/posix/UniqueFd.h"

namespace platform {

class FileSlotLock {
 public:
  // Slots are below this bound.
  static constexpr std::uint64_t kSlotLimit = std::uint64_t{1} << 62;

  FileSlotLock() = default;
  // Gives the slot back (the descriptor closes).
  ~FileSlotLock() = default;
  FileSlotLock(const FileSlotLock&) = delete;
  FileSlotLock& operator=(const FileSlotLock&) = delete;

  // Opens the regular file at `path` (made with mode 0600 when it is missing;
  // a link there is refused with ELOOP, anything but a regular file with
  // EINVAL) and takes `slot`: waiting as long as it takes, or, with `wait`
  // false, only when it is free (EAGAIN when another holds it). 0 on success,
  // else the errno value of the call that failed (EINVAL for a slot at or
  // above kSlotLimit). An object that holds a slot gives it back first.
  int Acquire(const std::string& path, std::uint64_t slot, bool wait);
  // Gives the slot back; nothing when none is held.
  void Release();
  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

}  // namespace platform
