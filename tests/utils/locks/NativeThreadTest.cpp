#include "utils/locks/NativeThread.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "tests/support/TestEnv.h"

using VORBUtils::NativeThread;

namespace {

struct Counter {
  std::atomic<int> runs{0};
  std::atomic<pthread_t> thread{};
};

void Count(void* argument) {
  auto* counter = static_cast<Counter*>(argument);
  counter->thread = pthread_self();
  ++counter->runs;
}

TEST(NativeThread, ANullFunctionStartsNothing) {
  NativeThread thread;
  pthread_t out = pthread_t();
  EXPECT_FALSE(thread.createNativeThread(nullptr, nullptr, &out));
  EXPECT_FALSE(thread.hasThread());
  int error = 7;
  EXPECT_FALSE(thread.waitForFinish(&error, false));
  EXPECT_EQ(error, 7);
}

TEST(NativeThread, StartsWaitsAndThenHasNothingToWaitFor) {
  Counter counter;
  NativeThread thread;
  pthread_t out = pthread_t();
  ASSERT_TRUE(thread.createNativeThread(Count, &counter, &out));
  EXPECT_TRUE(thread.hasThread());
  EXPECT_TRUE(pthread_equal(thread.getHandle(), out));
  int error = 7;
  EXPECT_TRUE(thread.waitForFinish(&error, false));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(counter.runs, 1);
  EXPECT_TRUE(pthread_equal(counter.thread, out));
  EXPECT_FALSE(thread.hasThread());
  error = 7;
  EXPECT_FALSE(thread.waitForFinish(&error, false));
  EXPECT_EQ(error, 7);
  EXPECT_TRUE(thread.createNativeThread(Count, &counter, nullptr));
  EXPECT_TRUE(thread.waitForFinish(nullptr, false));
  EXPECT_EQ(counter.runs, 2);
}

TEST(NativeThread, SuspendingDoesNothing) {
  Counter counter;
  NativeThread thread;
  ASSERT_TRUE(thread.createNativeThread(Count, &counter, nullptr));
  int error = 7;
  EXPECT_FALSE(thread.suspendNativeThread(&error));
  EXPECT_EQ(error, 7);
  EXPECT_TRUE(thread.waitForFinish(nullptr, false));
  EXPECT_EQ(counter.runs, 1);
}

// A thread blocked reading a pipe that nobody writes; it tells when its
// stack has been unwound.
struct Blocked {
  int pipe[2];
  std::atomic<bool> reading{false};
  std::atomic<bool> unwound{false};
};

struct SaysUnwound {
  std::atomic<bool>& flag;
  ~SaysUnwound() { flag = true; }
};

void ReadForever(void* argument) {
  auto* blocked = static_cast<Blocked*>(argument);
  SaysUnwound guard{blocked->unwound};
  blocked->reading = true;
  char byte;
  while (read(blocked->pipe[0], &byte, 1) != 0) {
  }
}

TEST(NativeThread, CancellingABlockedThreadReturnsAtOnceAndTheThreadEnds) {
  Blocked blocked;
  ASSERT_EQ(pipe(blocked.pipe), 0);
  NativeThread thread;
  ASSERT_TRUE(thread.createNativeThread(ReadForever, &blocked, nullptr));
  ASSERT_TRUE(vorbtest::WaitFor([&] { return blocked.reading.load(); }, std::chrono::seconds(10)));
  int error = 7;
  EXPECT_TRUE(thread.waitForFinish(&error, true));
  EXPECT_EQ(error, 7);
  EXPECT_FALSE(thread.hasThread());
  // The cancel unwinds the function (its record is freed on the way: the
  // leak check at exit sees it) and the detached thread ends by itself.
  EXPECT_TRUE(vorbtest::WaitFor([&] { return blocked.unwound.load(); }, std::chrono::seconds(10)));
  close(blocked.pipe[0]);
  close(blocked.pipe[1]);
}

void Throw(void*) { throw std::runtime_error("escapes"); }

TEST(NativeThread, AnExceptionEndsOnlyTheFunction) {
  NativeThread thread;
  ASSERT_TRUE(thread.createNativeThread(Throw, nullptr, nullptr));
  EXPECT_TRUE(thread.waitForFinish(nullptr, false));
}

// Threads dropped without a join (a second start, the destructor) go on
// running, detached, and end by themselves; the leak check at exit sees that
// their resources went back.
TEST(NativeThread, DroppedThreadsAreDetached) {
  Blocked first;
  ASSERT_EQ(pipe(first.pipe), 0);
  Counter counter;
  pthread_t dropped = pthread_t();
  {
    NativeThread thread;
    ASSERT_TRUE(thread.createNativeThread(ReadForever, &first, &dropped));
    ASSERT_TRUE(thread.createNativeThread(Count, &counter, nullptr));
    EXPECT_FALSE(pthread_equal(thread.getHandle(), dropped));
    EXPECT_TRUE(thread.waitForFinish(nullptr, false));
    EXPECT_EQ(counter.runs, 1);
    ASSERT_TRUE(thread.createNativeThread(Count, &counter, nullptr));
  }
  // The first thread still runs, detached; closing the pipe lets it end.
  close(first.pipe[1]);
  EXPECT_TRUE(vorbtest::WaitFor([&] { return first.unwound.load(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(vorbtest::WaitFor([&] { return counter.runs.load() == 2; }, std::chrono::seconds(10)));
  close(first.pipe[0]);
}

TEST(NativeThread, ANullRecordEndsTheThreadAtOnce) { EXPECT_EQ(VORBUtils::threadProcHandlerMac(nullptr), nullptr); }

}  // namespace
