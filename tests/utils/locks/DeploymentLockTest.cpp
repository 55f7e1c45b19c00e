// The locks keyed on "/tmp": the machine-wide deployment lock and the
// counting lock of the system type. Their keys are shared by the whole
// machine, so this executable runs alone and skips when a key is in use
// already.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include <atomic>
#include <memory>
#include <thread>

#include "tests/support/Subprocess.h"
#include "utils/locks/ZVNSemaphoreLock.h"
#include "utils/locks/ZVNSystemLevelDeploymentLock.h"

using vorbtest::Subprocess;

// Keyed on "/tmp": runs alone (SERIAL) and is skipped when the key is in use.
TEST(ZVNSystemLevelDeploymentLock, IsLockedProbesWithoutKeepingTheLock) {
  constexpr int kId = 0xA7;
  key_t key = ftok("/tmp", kId);
  if (semget(key, 0, 0) >= 0) GTEST_SKIP() << "another program uses the key of /tmp and " << kId;
  struct Cleanup {
    key_t key;
    ~Cleanup() {
      int set = semget(key, 0, 0);
      if (set >= 0) semctl(set, 0, IPC_RMID);
    }
  } cleanup{key};

  ZVNSystemLevelDeploymentLock lock(kId);
  EXPECT_TRUE(lock.waitUntilReleased()) << "no set: free";
  EXPECT_FALSE(lock.isLocked2());
  EXPECT_FALSE(lock.isLocked());
  EXPECT_FALSE(lock.isLocked2()) << "isLocked gave the lock back";

  auto peer = std::make_unique<Subprocess>(std::vector<std::string>{LOCK_PEER_PATH});
  ASSERT_TRUE(peer->started());
  ASSERT_EQ(peer->Ask("deploy " + std::to_string(kId)), "ok");
  EXPECT_TRUE(lock.isLocked());
  EXPECT_TRUE(lock.isLocked2());
  EXPECT_FALSE(lock.AcquireLock());

  std::atomic<bool> released{false};
  std::thread waiter([&] {
    ZVNSystemLevelDeploymentLock other(kId);
    released = other.waitUntilReleased();
  });
  peer->Kill(SIGKILL);
  peer->Wait();
  waiter.join();
  EXPECT_TRUE(released);
  EXPECT_TRUE(lock.AcquireLock());
  EXPECT_TRUE(lock.AcquireLock()) << "held already";
  EXPECT_FALSE(lock.isLocked()) << "a holder's probe gives the lock back";
  EXPECT_FALSE(lock.isLocked2());
  EXPECT_TRUE(lock.releaseLock());
}

// Every type but the user one keys the counting lock on "/tmp".
TEST(ZVNSemaphoreLock, TypesOtherThanUserKeyOnTmp) {
  constexpr int kId = 0xA8;
  key_t key = ftok("/tmp", kId);
  if (semget(key, 0, 0) >= 0) GTEST_SKIP() << "another program uses the key of /tmp and " << kId;
  for (LockType type : {LockTypeSystem, static_cast<LockType>(2), static_cast<LockType>(-1)}) {
    {
      ZVNSemaphoreLock lock(kId, 3, type);
      int set = semget(key, 0, 0);
      ASSERT_GE(set, 0) << type;
      EXPECT_EQ(semctl(set, 0, GETVAL), 3) << type;
      EXPECT_TRUE(lock.AcquireLock());
      EXPECT_EQ(lock.getCurrentLockCount(), 2);
      EXPECT_TRUE(lock.releaseLock());
    }
    EXPECT_LT(semget(key, 0, 0), 0) << "the last user removed the set, type " << type;
  }
}
