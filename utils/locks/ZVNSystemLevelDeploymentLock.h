#pragma once
// ZVNSystemLevelDeploymentLock: a machine-wide lock keyed on "/tmp" and an id.
//
// One semaphore: 1 free, 0 taken (taken and given with SEM_UNDO). Its set is
// never removed. One object is used by one thread at a time.

#include <atomic>

#include "utils/locks/ZVNLockClass.h"

class ZVNSystemLevelDeploymentLock : public ZVNLockClass {
 public:
  explicit ZVNSystemLevelDeploymentLock(int lockId) : lockId(lockId) {}
  ~ZVNSystemLevelDeploymentLock() override;

  // True when this object holds the lock, at once when it held it already.
  bool AcquireLock() override;
  // Takes and gives back the lock: true when it could not be taken. An object
  // that holds the lock gives it back and answers false.
  bool isLocked() override;
  // Gives the lock back when this object holds it.
  bool releaseLock() override;
  // Looks without taking: true when the set exists and is taken.
  bool isLocked2();
  // Waits until the lock is free (true at once when there is no set).
  bool waitUntilReleased();

 private:
  int setId = -1;
  int lockId;
  std::atomic<bool> locked{false};
};
