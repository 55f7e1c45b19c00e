/*
 * Picks an id whose key differs from two reserved ones, then leaves all locking to the semaphore
 * member. createFlag must succeed before an operation can start.
 */
#include "utils/locks/ZVNLoggingBufferOperationFlag.h"

#include <unistd.h>

#include <string>

#include "platform/users/Users.h"
#include "utils/locks/SemaphoreSet.h"
#include "utils/locks/ZVNLoggingFileOperationFlag.h"

namespace {
constexpr int kReservedId = 57445459;
}  // namespace

bool ZVNLoggingBufferOperationFlag::createFlag() {
  std::string home = platform::ConsoleUserHome();
  key_t fileKey = vorb::semaphore::KeyFor(home, kZVNLoggingFileOperationId);
  key_t reservedKey = vorb::semaphore::KeyFor(home, kReservedId);
  int id = static_cast<int>(getpid());
  // ftok keeps only the low 8 bits of the id, so this ends within two steps.
  for (int step = 0; step < 256; ++step, ++id) {
    // For example, process id 411 has the low byte 155, the same as 0x7FFFFF9B, so the loop moves
    // on to 412. With no usable home folder every key is -1, the loop runs out and create fails.
    key_t key = vorb::semaphore::KeyFor(home, id);
    if (key != fileKey && key != reservedKey) break;
  }
  return semaphore.create(home.c_str(), id);
}

bool ZVNLoggingBufferOperationFlag::startBufferOperation() { return semaphore.tryWait(); }

bool ZVNLoggingBufferOperationFlag::endBufferOperation() { return semaphore.release(); }

bool ZVNLoggingBufferOperationFlag::finalizeFlag() { return semaphore.finalize(); }
