#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "tests/support/TestEnv.h"
#include "utils/locks/NativeThread.h"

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

// Threads nobody else holds, dropped without a join (a second start, the
// destructor), go on running, detached, and end by themselves; the leak check at exit sees that
// their resources went back.
TEST(NativeThread, DroppedThreadsAreDetached) {
  Blocked first;
  ASSERT_EQ(pipe(first.pipe), 0);
  Counter counter;
  pthread_t dropped = pthread_t();
  {
    NativeThread thread;
    ASSERT_TRUE(thread.createNativeThread(ReadForever, &first, nullptr));
    dropped = thread.getHandle();
    ASSERT_TRUE(thread.createNativeThread(Count, &counter, nullptr));
    EXPECT_FALSE(pthread_equal(thread.getHandle(), dropped));
    EXPECT_TRUE(thread.waitForFinish(nullptr, false));
    EXPECT_EQ(counter.runs, 1);
    ASSERT_TRUE(thread.createNativeThread(Count, &counter, nullptr));
  }
  // The first thread still runs, detached; closing the pipe lets it end.
  close(first.pipe[1]);
  EXPECT_TRUE(vorbtest::WaitFor([&] { return first.unwound.load(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(
      vorbtest::WaitFor([&] { return counter.runs.load() == 2; }, std::chrono::seconds(10)));
  close(first.pipe[0]);
}

// A thread that blocks until released, also while a cancel unwinds it, so
// that it is still alive, and its handle valid, after the object dropped it.
// Dropping the holder releases the thread and waits until it is done with
// the holder.
struct HeldThread {
  int pipe[2] = {-1, -1};
  std::atomic<bool> reading{false};
  std::atomic<bool> done{false};

  HeldThread() { EXPECT_EQ(::pipe(pipe), 0); }
  ~HeldThread() {
    Release();
    EXPECT_TRUE(vorbtest::WaitFor([&] { return done.load(); }, std::chrono::seconds(10)));
    close(pipe[0]);
  }
  void Release() {
    if (pipe[1] >= 0) close(pipe[1]);
    pipe[1] = -1;
  }
  void ReadUntilClosed() const {
    char byte;
    for (;;) {
      const ssize_t got = read(pipe[0], &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) return;
    }
  }
};

struct MarksDone {
  HeldThread& held;
  ~MarksDone() {
    int previous;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    held.ReadUntilClosed();
    held.done = true;
  }
};

void HoldUntilReleased(void* argument) {
  auto* held = static_cast<HeldThread*>(argument);
  MarksDone marks{*held};
  held->reading = true;
  held->ReadUntilClosed();
}

int DetachStateOf(pthread_t thread) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(thread, &attributes) != 0) return -1;
  int state = -1;
  pthread_attr_getdetachstate(&attributes, &state);
  pthread_attr_destroy(&attributes);
  return state;
}

enum class Drop { AcceptedCancel, SecondStart, Destructor };

struct DropCase {
  const char* name;
  Drop way;
  bool handedOut;
  int detachState;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DroppedThread : public testing::TestWithParam<DropCase> {};

// A thread whose handle went out through handleOut stays the caller's to
// join whichever way the object drops it; one nobody else holds is detached.
TEST_P(DroppedThread, StaysJoinableExactlyWhenItsHandleWasHandedOut) {
  const DropCase& c = GetParam();
  HeldThread held;
  Counter counter;
  pthread_t out = pthread_t();
  std::optional<NativeThread> thread(std::in_place);
  ASSERT_TRUE(thread->createNativeThread(HoldUntilReleased, &held, c.handedOut ? &out : nullptr));
  const pthread_t dropped = thread->getHandle();
  ASSERT_TRUE(vorbtest::WaitFor([&] { return held.reading.load(); }, std::chrono::seconds(10)));
  switch (c.way) {
    case Drop::AcceptedCancel:
      ASSERT_TRUE(thread->waitForFinish(nullptr, true));
      break;
    case Drop::SecondStart:
      ASSERT_TRUE(thread->createNativeThread(Count, &counter, nullptr));
      ASSERT_TRUE(thread->waitForFinish(nullptr, false));
      break;
    case Drop::Destructor:
      thread.reset();
      break;
  }
  ASSERT_EQ(DetachStateOf(dropped), c.detachState);
  if (!c.handedOut) return;
  held.Release();
  EXPECT_EQ(pthread_join(out, nullptr), 0);
  EXPECT_TRUE(held.done);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DroppedThread,
    testing::Values(
        DropCase{"CancelHandedOut", Drop::AcceptedCancel, true, PTHREAD_CREATE_JOINABLE},
        DropCase{"CancelHeldByNobody", Drop::AcceptedCancel, false, PTHREAD_CREATE_DETACHED},
        DropCase{"SecondStartHandedOut", Drop::SecondStart, true, PTHREAD_CREATE_JOINABLE},
        DropCase{"SecondStartHeldByNobody", Drop::SecondStart, false, PTHREAD_CREATE_DETACHED},
        DropCase{"DestructorHandedOut", Drop::Destructor, true, PTHREAD_CREATE_JOINABLE},
        DropCase{"DestructorHeldByNobody", Drop::Destructor, false, PTHREAD_CREATE_DETACHED}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST(NativeThread, ANullRecordEndsTheThreadAtOnce) {
  EXPECT_EQ(VORBUtils::threadProcHandlerMac(nullptr), nullptr);
}

}  // namespace
