// The file's lock of vorb::LogTargetDefault on a way out of a write that is
// not its end. Allocations of this test program can be made to fail, on one
// thread, from a given size on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "tests/utils/logging/LogTargetTestSupport.h"
#include "utils/locks/BinaryLock.h"

namespace {
// Allocations of at least this many bytes fail on this thread; 0: none fail.
thread_local size_t failingFrom = 0;
}  // namespace

void* operator new(size_t size) {
  if (failingFrom != 0 && size >= failingFrom) throw std::bad_alloc();
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

using LogTargetLock = vorbtest::LogTargetFixture;

TEST_F(LogTargetLock, ALineThatRunsOutOfMemoryGivesTheFileLockBack) {
  ASSERT_TRUE(Open());
  // A finished message is not formatted: only the line itself needs memory,
  // and it needs it while the lock is held.
  const std::string longMessage(4000, 'x');
  failingFrom = 2000;
  EXPECT_THROW(
      target->writeLog(vorb::INFO, "s", "d", "sd", "c", "a", "b", longMessage.c_str(), nullptr, 0),
      std::bad_alloc);
  failingFrom = 0;
  vorb::BinaryLock probe;
  ASSERT_TRUE(probe.create(path, vorbtest::kLogLockId));
  EXPECT_TRUE(probe.signal()) << "the file's lock is free";
  probe.release();
  probe.finalize();
  target->writeLog(vorb::INFO, "s", "d", "sd", "c", "a", "b", "afterwards", nullptr, 0);
  EXPECT_NE(Content().find("| afterwards\n"), std::string::npos);
}

// Registration looks at the file's size under the lock; the texts it makes
// for that are longer than the file's path.
TEST_F(LogTargetLock, ARegistrationThatRunsOutOfMemoryGivesTheFileLockBack) {
  target = std::make_unique<vorb::LogTargetDefault>("T");
  ASSERT_TRUE(target->setLogFile("Mivra.log", folder.c_str()));
  vorbtest::RemoveSemaphoreSetAtExit(path, vorbtest::kLogLockId);
  failingFrom = path.size() + 8;
  EXPECT_THROW(vorb::LoggingCore::getInstance()->registerTarget(target.get()), std::bad_alloc);
  failingFrom = 0;
  vorb::BinaryLock probe;
  ASSERT_TRUE(probe.create(path, vorbtest::kLogLockId));
  EXPECT_TRUE(probe.signal()) << "the file's lock is free";
  probe.release();
  probe.finalize();
}

}  // namespace
