#include "applet/messaging/ReadMostlyLock.h"

#include <atomic>

namespace {

// The calling thread's stripe, -1 until its first read. A plain int, so the
// thread keeps no object whose destructor would pin the library in memory.
thread_local int tStripe = -1;
std::atomic<unsigned> gNextStripe{0};

}  // namespace

std::mutex& ReadMostlyLock::ownStripe() {
  if (tStripe < 0) {
    tStripe = static_cast<int>(gNextStripe.fetch_add(1, std::memory_order_relaxed) % kStripes);
  }
  return stripes[tStripe].mutex;
}

void ReadMostlyLock::lock() {
  for (Stripe& stripe : stripes) stripe.mutex.lock();
}

void ReadMostlyLock::unlock() {
  for (int i = kStripes - 1; i >= 0; --i) stripes[i].mutex.unlock();
}

void ReadMostlyLock::lock_shared() { ownStripe().lock(); }

void ReadMostlyLock::unlock_shared() { ownStripe().unlock(); }
