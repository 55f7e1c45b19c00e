#pragma once
// SharedHold: a reader that holds a shared lock (anything std::shared_lock
// takes) on a thread of its own, from construction, which returns once the
// lock is held, until destruction, which lets it go and joins the thread. For
// tests of what other threads may do while someone reads.

#include <future>
#include <shared_mutex>
#include <thread>

namespace vorbtest {

template <typename Lock>
class SharedHold {
 public:
  explicit SharedHold(Lock& lock)
      : reader([this, &lock, released = release.get_future()]() mutable {
          std::shared_lock<Lock> reading(lock);
          holding.set_value();
          released.wait();
        }) {
    holding.get_future().wait();
  }
  ~SharedHold() {
    release.set_value();
    reader.join();
  }
  SharedHold(const SharedHold&) = delete;
  SharedHold& operator=(const SharedHold&) = delete;

 private:
  std::promise<void> holding;
  std::promise<void> release;
  std::thread reader;
};

}  // namespace vorbtest
