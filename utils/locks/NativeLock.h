#pragma once
// VORB_NativeLock::NativeLock: a plain in-process pthread mutex (default
// attributes, not recursive). Lives as long as its owner.

#include <pthread.h>

namespace VORB_NativeLock {

class NativeLock {
 public:
  NativeLock();
  ~NativeLock();
  NativeLock(const NativeLock&) = delete;
  NativeLock& operator=(const NativeLock&) = delete;

  // pthread_mutex_lock / pthread_mutex_unlock; 0 on success, else the error.
  int acquireLock();
  int freeLock();

 private:
  pthread_mutex_t mutex;
};

}  // namespace VORB_NativeLock
