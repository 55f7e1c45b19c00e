#pragma once
// ZVNBinarySemaphore: a cross-process mutex whose users count is undone by the
// system when a process ends.
//
// The set has two semaphores: 0 counts the users (with SEM_UNDO), 1 is the
// mutex. The process that makes the set raises the mutex to 1 without
// SEM_UNDO, so the set outlives its maker's exit in a usable state. Not
// recursive; one object is used by one thread at a time (`held` is atomic so
// that a stray reader on another thread sees a whole value).

#include <atomic>

class ZVNBinarySemaphore {
 public:
  ZVNBinarySemaphore() = default;
  ZVNBinarySemaphore(const ZVNBinarySemaphore&) = delete;
  ZVNBinarySemaphore& operator=(const ZVNBinarySemaphore&) = delete;

  // Opens or makes the set of ftok(path, id) and counts this object as a
  // user. True when the object has a set afterwards (also when it had one).
  bool create(const char* path, int id);
  // Takes the mutex, waiting as long as it takes (the name is historical).
  bool tryWait();
  // Takes the mutex only when it is free; false at once when it is busy.
  bool signal();
  // Gives the mutex back when this object holds it; true when it does not.
  bool release();
  // The mutex value; -1 when it cannot be read.
  int getCount();
  // Stops using the set; the last user removes it. On failure the set is kept.
  bool finalize();

 private:
  int setId = -1;
  std::atomic<bool> held{false};
};
