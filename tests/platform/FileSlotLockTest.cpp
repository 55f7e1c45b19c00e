/*
 * Checks a lock on one numbered slot of a file, as seen by objects in one process, by a second
 * process and by callers with unusable paths. A taken slot answers EAGAIN when the last argument
 * of Acquire is false, and is waited for when it is true. The slot comes back through Release,
 * through the end of the object or through the death of its process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/files/FileSlotLock.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

using platform::FileSlotLock;

// The highest slot that is accepted; the last test shows kSlotLimit itself being refused.
constexpr std::uint64_t kHighSlot = FileSlotLock::kSlotLimit - 1;

// Answers -1 for a path that cannot be examined, so a size of 0 means that the file exists and is
// empty.
off_t SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(FileSlotLock, TwoObjectsOfOneSlotExcludeEachOtherEvenInOneProcess) {
  std::string path = vorbtest::MakeTempDir("slots") + "/locks";
  FileSlotLock first;
  ASSERT_EQ(first.Acquire(path, kHighSlot, true), 0);
  EXPECT_TRUE(first.held());
  EXPECT_EQ(vorbtest::ModeOf(path) & 0077u, 0u) << "made for its owner alone";
  EXPECT_EQ(SizeOf(path), 0) << "a slot lies beyond the end of the empty file";

  FileSlotLock second;
  EXPECT_EQ(second.Acquire(path, kHighSlot, false), EAGAIN);
  EXPECT_FALSE(second.held());
  FileSlotLock other;
  EXPECT_EQ(other.Acquire(path, kHighSlot - 1, false), 0) << "another slot is free";

  // The flag is set while the third object still holds the slot. Only join makes sure that this
  // object is gone, which the last non-waiting Acquire depends on.
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    FileSlotLock third;
    if (third.Acquire(path, kHighSlot, true) == 0) taken = true;
  });
  first.Release();
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(vorbtest::WaitFor([&] { return taken.load(); }));
  waiter.join();
  EXPECT_EQ(second.Acquire(path, kHighSlot, false), 0) << "the waiter has given it back";
}

// The child holds a slot and stops; SIGKILL ends it without any code of its own.
TEST(FileSlotLock, AKilledHolderFreesItsSlot) {
  std::string path = vorbtest::MakeTempDir("slots") + "/locks";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ends the child if the test process dies first, as it would otherwise pause forever.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(ready[0]);
    FileSlotLock lock;
    char answer = lock.Acquire(path, 42, true) == 0 ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // A failed ASSERT returns from the test early; this destructor then still ends and collects the
  // child.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  // With the parent's copy of the write end closed, a child that dies without answering makes the
  // read return 0 instead of blocking.
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  ASSERT_EQ(answer, 'y');

  FileSlotLock probe;
  EXPECT_EQ(probe.Acquire(path, 42, false), EAGAIN);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  // kill only sends the signal. The slot is tried again after waitpid has confirmed that the
  // process is gone.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(probe.Acquire(path, 42, false), 0);
}

TEST(FileSlotLock, RefusesWhatIsNoRegularFileAndSlotsPastTheLimit) {
  std::string dir = vorbtest::MakeTempDir("slots");
  ASSERT_EQ(symlink("target", (dir + "/link").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    std::uint64_t slot;
    int expected;
  } cases[] = {
      {"link", dir + "/link", 1, ELOOP},
      {"folder", dir + "/folder", 1, EISDIR},
      {"fifo", dir + "/fifo", 1, EINVAL},
      {"slot limit", dir + "/file", FileSlotLock::kSlotLimit, EINVAL},
      {"missing folder", dir + "/none/file", 1, ENOENT},
  };
  // Each case asks to wait, yet must come back with its error, and a fresh object per case keeps
  // one result from colouring the next.
  for (const Case& c : cases) {
    FileSlotLock lock;
    EXPECT_EQ(lock.Acquire(c.path, c.slot, true), c.expected) << c.what;
    EXPECT_FALSE(lock.held()) << c.what;
  }
  EXPECT_FALSE(vorbtest::Exists(dir + "/target")) << "a link is never followed";
}

}  // namespace
