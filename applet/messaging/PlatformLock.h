#pragma once
// PlatformLock: a recursive mutex (the thread that holds it may take it again
// and frees it as often).
//
// The constructor and destructor do nothing to the mutex: `init` makes it
// usable and `deleteLock` destroys it. A mutex operation that fails ends the
// process (exit code -21 for init, -22 lock, -23 unlock, -24 destroy): a lock
// that cannot be trusted leaves nothing safe to do. Guard holds it for a scope.
// Any thread may use an initialised lock.

#include <pthread.h>

class PlatformLock {
 public:
  PlatformLock() {}
  ~PlatformLock() {}
  PlatformLock(const PlatformLock&) = delete;
  PlatformLock& operator=(const PlatformLock&) = delete;

  // Always true (a failure ends the process).
  bool init();
  void acquireLock();
  void freeLock();
  void deleteLock();
  // True once `init` ran.
  bool isInitialized() const { return initialized; }

  // Holds the lock from construction to destruction.
  class Guard {
   public:
    explicit Guard(PlatformLock& lock) : lock(lock) { lock.acquireLock(); }
    ~Guard() { lock.freeLock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    PlatformLock& lock;
  };

 private:
  bool initialized = false;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutexattr_t attributes{};
};
