#include "utils/locks/ZVNLoggingFileOperationFlag.h"

#include <string>

#include "utils/native/UserFolderPath.h"

bool ZVNLoggingFileOperationFlag::createFlag() {
  std::string home;
  utilGetUserFolderPath(home);
  return semaphore.create(home.c_str(), kZVNLoggingFileOperationId);
}

bool ZVNLoggingFileOperationFlag::startFileOperation() { return semaphore.tryWait(); }

bool ZVNLoggingFileOperationFlag::endFileOperation() { return semaphore.release(); }

bool ZVNLoggingFileOperationFlag::finalizeFlag() { return semaphore.finalize(); }
