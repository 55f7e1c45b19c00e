#pragma once
// ZVNSemaphoreLock: a counting lock shared between processes, admitting up to
// `count` holders at once.
//
// The set has two semaphores: 0 holds the free units (the count when made),
// 1 counts the objects that use it (with SEM_UNDO). The key is ftok(folder,
// id), the folder chosen by the lock type. Units are taken and given with
// SEM_UNDO. The last object to be destroyed removes the set. One object is
// used by one thread at a time.

#include <atomic>

#include "utils/locks/ZVNLockClass.h"

enum LockType : int {
  LockTypeSystem = 0,  // keyed on "/tmp"
  LockTypeUser = 1,    // keyed on the console user's home folder
};

class ZVNSemaphoreLock : public ZVNLockClass {
 public:
  // Opens or makes the set; the object has none when the folder is empty or
  // the set cannot be had.
  ZVNSemaphoreLock(int lockId, int count, LockType type);
  // Stops using the set (the last user removes it). A unit still held is not
  // given back here; the system gives it back when the process ends.
  ~ZVNSemaphoreLock() override;
  ZVNSemaphoreLock(const ZVNSemaphoreLock&) = delete;
  ZVNSemaphoreLock& operator=(const ZVNSemaphoreLock&) = delete;

  // Takes one more unit without waiting; false when none is free.
  bool AcquireLock() override;
  // True when at least one unit is taken (or the value cannot be read).
  bool isLocked() override;
  // Gives one unit back when this object holds any.
  bool releaseLock() override;
  // The free units; 0 without a set.
  int getCurrentLockCount();
  // Whether the object got its set when it was made.
  bool hasSet() const { return setId != -1; }

 private:
  int setId = -1;
  std::atomic<bool> held{false};
  int count;
};
