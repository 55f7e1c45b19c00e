#pragma once
// ReadMostlyLock: a reader-writer lock for state that every message reads and
// only start and stop write.
//
// A reader takes one stripe of the lock, the one of its own thread, so
// readers on different threads do not write to a shared word and never wait
// for each other; a writer takes every stripe, in order, and so waits for
// the readers in progress and holds off new ones until it is done. Hold it
// with std::shared_lock to read and std::lock_guard to write.
//
// Not recursive in either mode: a thread that holds it, shared or exclusive,
// must not take it again. Hold it for the read or the write alone, never
// across a call that may come back into the holder. Any thread.

#include <mutex>

class ReadMostlyLock {
 public:
  ReadMostlyLock() = default;
  ReadMostlyLock(const ReadMostlyLock&) = delete;
  ReadMostlyLock& operator=(const ReadMostlyLock&) = delete;

  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();

 private:
  // Threads are given stripes in turn as they first read; a stripe shared by
  // threads makes them wait for each other only while one of them reads.
  static constexpr int kStripes = 32;
  struct alignas(64) Stripe {
    std::mutex mutex;
  };

  std::mutex& ownStripe();

  Stripe stripes[kStripes];
};
