/*
 * Maps a path and an id to a set of two semaphores and runs the mutex as steps of one on the
 * second. create has to succeed first: until then setId is kNoSet, and the other operations fail
 * without reaching the system. finalize takes back the user that create added.
 */
#include "utils/locks/BinaryLock.h"

#include "utils/locks/SemaphoreSet.h"

namespace vorb {
namespace {
constexpr int kUsers = 0;
constexpr int kMutex = 1;
}  // namespace

BinaryLock::~BinaryLock() {
  if (setId != semaphore::kNoSet) finalize();
}

bool BinaryLock::create(std::string path, int id) {
  if (setId != semaphore::kNoSet) return true;
  key_t key = semaphore::KeyFor(path, id);
  if (key == -1) return false;
  bool made = false;
  int set = semaphore::OpenOrMake(key, 2, made);
  if (set == semaphore::kNoSet) return false;
  // A new set starts at 0, which means taken, so its maker raises the mutex to 1. An opened set is
  // left alone, since a reset could free a mutex that another process holds.
  if (made && !semaphore::SetValue(set, kMutex, 1)) {
    semaphore::Remove(set);
    return false;
  }
  if (!semaphore::Operate(set, kUsers, +1, false, false)) return false;
  setId = set;
  return true;
}

bool BinaryLock::wait() { return semaphore::Operate(setId, kMutex, -1, true, true); }

bool BinaryLock::signal() { return semaphore::Operate(setId, kMutex, -1, false, true); }

bool BinaryLock::release() { return semaphore::Operate(setId, kMutex, +1, true, true); }

int BinaryLock::getReferenceCount() { return semaphore::Value(setId, kUsers); }

bool BinaryLock::finalize() {
  if (setId == semaphore::kNoSet) return true;
  int set = setId;
  // Cleared before the calls that can fail, so the destructor cannot lower the users count a
  // second time.
  setId = semaphore::kNoSet;
  if (!semaphore::Operate(set, kUsers, -1, false, false)) return false;
  if (semaphore::Value(set, kUsers) == 0) return semaphore::Remove(set);
  return true;
}

}  // namespace vorb
