/*
 * Binds the semaphore member to the console user's home folder in createFlag, which must succeed
 * before startFileOperation can take the lock; endFileOperation then gives it back.
 */
#include "utils/locks/ZVNLoggingFileOperationFlag.h"

#include <string>

#include "platform/users/Users.h"

bool ZVNLoggingFileOperationFlag::createFlag() {
  std::string home = platform::ConsoleUserHome();
  return semaphore.create(home.c_str(), kZVNLoggingFileOperationId);
}

bool ZVNLoggingFileOperationFlag::startFileOperation() { return semaphore.tryWait(); }

bool ZVNLoggingFileOperationFlag::endFileOperation() { return semaphore.release(); }

bool ZVNLoggingFileOperationFlag::finalizeFlag() { return semaphore.finalize(); }
