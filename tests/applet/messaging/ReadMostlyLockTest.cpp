#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "applet/messaging/ReadMostlyLock.h"

namespace {

// While one thread reads, a reader on another thread gets in at once.
TEST(ReadMostlyLock, ReadersOnDifferentThreadsHoldItAtOnce) {
  ReadMostlyLock lock;
  std::shared_lock<ReadMostlyLock> reading(lock);
  auto other = std::async(std::launch::async, [&lock] {
    std::shared_lock<ReadMostlyLock> alsoReading(lock);
    return true;
  });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  reading.unlock();
  EXPECT_TRUE(other.get());
}

// Writers change a pair of words one after the other, readers on more
// threads than the lock has stripes compare them: no reader ever sees a pair
// half-written, and no write is lost.
TEST(ReadMostlyLock, WritersExcludeReadersAndEachOther) {
  constexpr int kReaders = 40;
  constexpr int kWriters = 2;
  constexpr int kWrites = 2000;
  constexpr int kReads = 2000;
  ReadMostlyLock lock;
  long first = 0;
  long second = 0;
  std::atomic<bool> go{false};
  std::atomic<long> torn{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kReads; ++i) {
        std::shared_lock<ReadMostlyLock> reading(lock);
        if (first != second) torn.fetch_add(1);
      }
    });
  }
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kWrites; ++i) {
        std::lock_guard<ReadMostlyLock> writing(lock);
        first = first + 1;
        second = second + 1;
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(first, kWriters * kWrites);
  EXPECT_EQ(second, kWriters * kWrites);
}

}  // namespace
