/*
 * Runs a mutex and a users count on one shared semaphore set, and remembers in held whether this
 * object took the mutex. Both tryWait and signal lower the mutex by one and set held; they differ
 * only in whether they block. release raises it again, and create must come before them all.
 */
#include "utils/locks/ZVNBinarySemaphore.h"

#include "utils/locks/SemaphoreSet.h"

using namespace vorb;

namespace {
constexpr int kUsers = 0;
constexpr int kMutex = 1;
}  // namespace

bool ZVNBinarySemaphore::create(const char* path, int id) {
  if (setId != semaphore::kNoSet) return true;
  if (path == nullptr) return false;
  key_t key = semaphore::KeyFor(path, id);
  if (key == -1) return false;
  bool made = false;
  int set = semaphore::OpenOrMake(key, 2, made);
  if (set == semaphore::kNoSet) return false;
  setId = set;
  if (made && !semaphore::Operate(set, kMutex, +1, false, false)) return false;
  return semaphore::Operate(set, kUsers, +1, false, true);
}

bool ZVNBinarySemaphore::tryWait() {
  if (!semaphore::Operate(setId, kMutex, -1, true, true)) return false;
  held = true;
  return true;
}

bool ZVNBinarySemaphore::signal() {
  if (!semaphore::Operate(setId, kMutex, -1, false, true)) return false;
  held = true;
  return true;
}

bool ZVNBinarySemaphore::release() {
  // Without this check a second release would raise the mutex from 1 to 2 and let two holders in
  // at once.
  if (!held) return true;
  held = false;
  if (semaphore::Operate(setId, kMutex, +1, false, true)) return true;
  // The unit was not given back, so the object still counts as holder and a later release tries
  // again.
  held = true;
  return false;
}

int ZVNBinarySemaphore::getCount() { return semaphore::Value(setId, kMutex); }

bool ZVNBinarySemaphore::finalize() {
  if (setId == semaphore::kNoSet) return true;
  if (!semaphore::Operate(setId, kUsers, -1, true, true)) return false;
  if (semaphore::Value(setId, kUsers) == 0 && !semaphore::Remove(setId)) return false;
  setId = semaphore::kNoSet;
  return true;
}
