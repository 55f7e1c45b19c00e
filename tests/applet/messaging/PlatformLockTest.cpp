#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "applet/messaging/PlatformLock.h"
#include "tests/support/TestEnv.h"

namespace {

TEST(PlatformLock, SameThreadMayTakeItAgain) {
  PlatformLock lock;
  ASSERT_TRUE(lock.init());
  EXPECT_TRUE(lock.isInitialized());
  lock.acquireLock();
  lock.acquireLock();
  lock.freeLock();
  lock.freeLock();

  // Freed as often as taken: another thread gets it.
  auto other = std::async(std::launch::async, [&lock] {
    PlatformLock::Guard guard(lock);
    return true;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(other.get());
  lock.deleteLock();
}

TEST(PlatformLock, ExcludesOtherThreads) {
  PlatformLock lock;
  lock.init();
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        PlatformLock::Guard guard(lock);
        PlatformLock::Guard again(lock);
        // A plain long with no atomicity of its own: if two threads overlapped here, updates could
        // be lost and the total would fall below 80000.
        counter = counter + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 4 * 20000);
  lock.deleteLock();
}

struct FailureCase {
  const char* name;
  std::function<void(PlatformLock&)> misuse;
  int exitCode;
};

// A failing mutex operation ends the process with its own exit code.
TEST(PlatformLock, FailedOperationEndsProcess) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer reports each misuse itself and changes the exit status";
#endif
  const FailureCase cases[] = {
      {"unlock of a lock this thread does not hold", [](PlatformLock& lock) { lock.freeLock(); },
       -23},
      {"destroy of a held lock",
       [](PlatformLock& lock) {
         lock.acquireLock();
         lock.deleteLock();
       },
       -24},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.name);
    int status = vorbtest::RunInChild([&failure] {
      PlatformLock lock;
      lock.init();
      failure.misuse(lock);
      // Reached only if the misuse was survived; status 0 then matches neither expected code.
      return 0;
    });
    // A parent sees just the low eight bits of an exit code, so -23 arrives as 233 and -24 as 232.
    EXPECT_EQ(status, failure.exitCode & 0xff);
  }
}

}  // namespace
