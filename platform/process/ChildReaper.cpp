#include "platform/process/ChildReaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/pidfd.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

// How often children without a pidfd are looked at.
constexpr int kCheckIntervalMs = 100;

struct Child {
  pid_t pid;
  UniqueFd pidfd;  // invalid where the kernel has no pidfd_open
};

// True when the child has been reaped, by this call or by someone else.
bool Reaped(pid_t pid) {
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done == 0) return false;
    if (errno == EINTR) continue;
    return true;  // ECHILD: not ours to wait for any more
  }
}

}  // namespace

struct ChildReaper::State {
  std::mutex mutex;
  std::vector<Child> children;
  UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  bool stopping = false;
  std::thread thread;
};

ChildReaper& ChildReaper::Instance() {
  static ChildReaper reaper;
  return reaper;
}

ChildReaper::ChildReaper() : state_(new State) {}

ChildReaper::~ChildReaper() {
  {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->stopping = true;
  }
  uint64_t one = 1;
  if (state_->wake.valid() && write(state_->wake.get(), &one, sizeof one) < 0) {
    // The thread also ends at its next check.
  }
  if (state_->thread.joinable()) state_->thread.join();
  for (const Child& child : state_->children) Reaped(child.pid);
}

void ChildReaper::Adopt(pid_t pid) {
  if (pid <= 0) return;
  Child child{pid, UniqueFd(pidfd_open(pid, 0))};
  std::lock_guard<std::mutex> guard(state_->mutex);
  if (state_->stopping) return;
  state_->children.push_back(std::move(child));
  if (!state_->thread.joinable()) {
    state_->thread = std::thread([this] { Run(); });
  } else {
    uint64_t one = 1;
    if (write(state_->wake.get(), &one, sizeof one) < 0) {
      // Full or closed: the thread is awake already or stopping.
    }
  }
}

void ChildReaper::Run() {
  for (;;) {
    std::vector<struct pollfd> watched;
    bool anyWithoutPidfd = false;
    {
      std::lock_guard<std::mutex> guard(state_->mutex);
      if (state_->stopping) return;
      for (auto it = state_->children.begin(); it != state_->children.end();) {
        if (Reaped(it->pid)) {
          it = state_->children.erase(it);
          continue;
        }
        if (it->pidfd.valid())
          watched.push_back({it->pidfd.get(), POLLIN, 0});
        else
          anyWithoutPidfd = true;
        ++it;
      }
    }
    if (state_->wake.valid()) watched.push_back({state_->wake.get(), POLLIN, 0});
    int timeout = anyWithoutPidfd || !state_->wake.valid() ? kCheckIntervalMs : -1;
    if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
      std::this_thread::sleep_for(std::chrono::milliseconds(kCheckIntervalMs));
    uint64_t count;
    if (state_->wake.valid() && read(state_->wake.get(), &count, sizeof count) < 0) {
      // Nothing to drain.
    }
  }
}

}  // namespace platform
