/*
 * Passes straight through to one pthread mutex; the owner must free it before destruction, since
 * destroying a locked mutex is undefined.
 */
#include "utils/locks/NativeLock.h"

namespace VORB_NativeLock {

NativeLock::NativeLock() { pthread_mutex_init(&mutex, nullptr); }

NativeLock::~NativeLock() { pthread_mutex_destroy(&mutex); }

int NativeLock::acquireLock() { return pthread_mutex_lock(&mutex); }

int NativeLock::freeLock() { return pthread_mutex_unlock(&mutex); }

}  // namespace VORB_NativeLock
