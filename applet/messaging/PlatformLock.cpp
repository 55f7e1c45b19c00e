/*
 * Wraps a recursive pthread mutex that goes from init through paired acquireLock and freeLock
 * calls to deleteLock, ending the process on a failed mutex operation.
 */
#include "applet/messaging/PlatformLock.h"

#include <cstdlib>

bool PlatformLock::init() {
  // The chain stops at the first failure, so the mutex is created only from attributes already set
  // to recursive.
  if (pthread_mutexattr_init(&attributes) != 0 ||
      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) != 0 ||
      pthread_mutex_init(&mutex, &attributes) != 0) {
    std::exit(-21);
  }
  initialized = true;
  return true;
}

void PlatformLock::acquireLock() {
  if (pthread_mutex_lock(&mutex) != 0) std::exit(-22);
}

void PlatformLock::freeLock() {
  if (pthread_mutex_unlock(&mutex) != 0) std::exit(-23);
}

void PlatformLock::deleteLock() {
  // No thread may hold the mutex here, and using it again needs a new init.
  if (pthread_mutex_destroy(&mutex) != 0) std::exit(-24);
  pthread_mutexattr_destroy(&attributes);
}
