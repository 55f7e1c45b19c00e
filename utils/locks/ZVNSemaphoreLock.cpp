#include "utils/locks/ZVNSemaphoreLock.h"

#include <string>

#include "platform/users/Users.h"
#include "utils/locks/SemaphoreSet.h"

using namespace vorb;

namespace {
constexpr int kFreeUnits = 0;
constexpr int kUsers = 1;
}  // namespace

ZVNSemaphoreLock::ZVNSemaphoreLock(int lockId, int count, LockType type) : count(count) {
  std::string folder = "/tmp";
  if (type == LockTypeUser) folder = platform::ConsoleUserHome();
  if (folder.empty()) return;
  key_t key = semaphore::KeyFor(folder, lockId);
  if (key == -1) return;
  bool made = false;
  int set = semaphore::OpenOrMake(key, 2, made);
  if (set == semaphore::kNoSet) return;
  if (made && !semaphore::SetValue(set, kFreeUnits, count)) {
    semaphore::Remove(set);
    return;
  }
  if (!semaphore::Operate(set, kUsers, +1, false, true)) return;
  setId = set;
}

ZVNSemaphoreLock::~ZVNSemaphoreLock() {
  if (setId == semaphore::kNoSet) return;
  // The value is read after this object's own user is gone, so 0 means nobody is left. A failed
  // read gives -1 and leaves the set in place.
  if (semaphore::Operate(setId, kUsers, -1, false, true) && semaphore::Value(setId, kUsers) == 0)
    semaphore::Remove(setId);
  setId = semaphore::kNoSet;
}

bool ZVNSemaphoreLock::AcquireLock() {
  if (!semaphore::Operate(setId, kFreeUnits, -1, false, true)) return false;
  held = true;
  return true;
}

bool ZVNSemaphoreLock::isLocked() {
  if (setId == semaphore::kNoSet) return false;
  int free = semaphore::Value(setId, kFreeUnits);
  // With a count of 3 and one unit taken, free is 2 and the answer is true. The count should match
  // the one the set was made with, as an opened set keeps its maker's value.
  return free < 0 || free < count;
}

bool ZVNSemaphoreLock::releaseLock() {
  if (!held) return true;
  if (!semaphore::Operate(setId, kFreeUnits, +1, false, true)) return false;
  held = false;
  return true;
}

int ZVNSemaphoreLock::getCurrentLockCount() {
  int free = semaphore::Value(setId, kFreeUnits);
  return free < 0 ? 0 : free;
}
