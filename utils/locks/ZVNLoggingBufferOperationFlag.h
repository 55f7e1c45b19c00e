#pragma once
// ZVNLoggingBufferOperationFlag: a lock of one process, keyed on the console
// user's home folder and an id derived from the process id that never gives
// the key of the file-operation flag (0x7FFFFF9B) or of id 57445459.
// Forwards to a ZVNBinarySemaphore.

#include "utils/locks/ZVNBinarySemaphore.h"

class ZVNLoggingBufferOperationFlag {
 public:
  bool createFlag();
  // Waits until the lock is free and takes it.
  bool startBufferOperation();
  bool endBufferOperation();
  bool finalizeFlag();

 private:
  ZVNBinarySemaphore semaphore;
};
