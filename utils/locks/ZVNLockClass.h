#pragma once
// ZVNLockClass: the common base of the polymorphic cross-process locks.

class ZVNLockClass {
 public:
  virtual ~ZVNLockClass() = default;
  // Takes the lock (or one unit of it) without waiting; true when taken.
  virtual bool AcquireLock() = 0;
  virtual bool isLocked() = 0;
  virtual bool releaseLock() = 0;
  int open() { return 0; }
};
