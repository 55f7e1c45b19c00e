/*
 * Looks the set up by key whenever the lock is taken and forgets it again on release, so an idle
 * object needs no set. locked records that this object owns the unit, and releaseLock gives back
 * nothing without it. isLocked probes by really taking the lock, while isLocked2 only reads the
 * value.
 */
#include "utils/locks/ZVNSystemLevelDeploymentLock.h"

#include "utils/locks/SemaphoreSet.h"

using namespace vorb;

namespace {
constexpr const char* kKeyFolder = "/tmp";
}  // namespace

ZVNSystemLevelDeploymentLock::~ZVNSystemLevelDeploymentLock() { releaseLock(); }

bool ZVNSystemLevelDeploymentLock::AcquireLock() {
  if (locked) return true;
  key_t key = semaphore::KeyFor(kKeyFolder, lockId);
  if (key == -1) return false;
  bool made = false;
  int set = semaphore::OpenOrMake(key, 1, made);
  if (set == semaphore::kNoSet) return false;
  // A new semaphore holds 0, which would read as taken, so the maker sets it to 1 before trying to
  // take it.
  if (made && !semaphore::SetValue(set, 0, 1)) return false;
  setId = set;
  if (!semaphore::Operate(set, 0, -1, false, true)) return false;
  locked = true;
  return true;
}

bool ZVNSystemLevelDeploymentLock::isLocked() {
  if (!AcquireLock()) return true;
  releaseLock();
  return false;
}

bool ZVNSystemLevelDeploymentLock::releaseLock() {
  if (!locked) return true;
  if (setId == semaphore::kNoSet) return false;
  if (!semaphore::Operate(setId, 0, +1, false, true)) return false;
  setId = semaphore::kNoSet;
  locked = false;
  return true;
}

bool ZVNSystemLevelDeploymentLock::isLocked2() {
  int set = semaphore::OpenExisting(semaphore::KeyFor(kKeyFolder, lockId));
  if (set == semaphore::kNoSet) return false;
  // A value that cannot be read is -1, not 0, and so counts as not taken.
  return semaphore::Value(set, 0) == 0;
}

bool ZVNSystemLevelDeploymentLock::waitUntilReleased() {
  int set = semaphore::OpenExisting(semaphore::KeyFor(kKeyFolder, lockId));
  if (set == semaphore::kNoSet) return true;
  setId = set;
  // Waiting means taking the unit and handing it straight back, so several waiters pass one after
  // another. An object that holds the lock must not call this, as it would wait for itself.
  if (!semaphore::Operate(set, 0, -1, true, true)) return false;
  semaphore::Operate(set, 0, +1, false, true);
  return true;
}
