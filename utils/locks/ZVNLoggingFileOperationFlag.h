#pragma once
// ZVNLoggingFileOperationFlag: the per-user write lock of the host-style log.
// Every process of one user shares it: its key is the console user's home
// folder and the id 0x7FFFFF9B. Forwards to a ZVNBinarySemaphore.

#include "utils/locks/ZVNBinarySemaphore.h"

// The id of the per-user key.
constexpr int kZVNLoggingFileOperationId = 0x7FFFFF9B;

class ZVNLoggingFileOperationFlag {
 public:
  bool createFlag();
  // Waits until the lock is free and takes it.
  bool startFileOperation();
  bool endFileOperation();
  bool finalizeFlag();

 private:
  ZVNBinarySemaphore semaphore;
};
