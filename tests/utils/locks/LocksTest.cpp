// Cross-process locks, exercised with real second processes (lock_peer).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"
#include "utils/locks/BinaryLock.h"
#include "utils/locks/NativeLock.h"
#include "utils/locks/ZVNBinarySemaphore.h"
#include "utils/locks/ZVNLoggingBufferOperationFlag.h"
#include "utils/locks/ZVNLoggingFileOperationFlag.h"
#include "utils/locks/ZVNSemaphoreLock.h"
#include "utils/locks/ZVNSystemLevelDeploymentLock.h"

using namespace std::chrono_literals;
using vorbtest::Subprocess;

namespace {

// A fresh key file; its set (if any) is removed when the test process ends.
std::string KeyFile(int id) {
  std::string path = vorbtest::MakeTempDir("key") + "/lockfile";
  // ftok builds its key from the file's inode and device, so the file has to exist before a lock
  // is created on it; its content plays no part.
  vorbtest::WriteFile(path, "");
  vorbtest::RemoveSemaphoreSetAtExit(path, id);
  return path;
}

// Looks a set up without ever making one: with no IPC_CREAT flag semget returns a negative value
// when the key has no set, which the tests below take as proof that a set was removed.
int SetOf(const std::string& path, int id) { return semget(ftok(path.c_str(), id), 0, 0); }

// In both kinds of binary lock index 1 is the mutex (1 free, 0 held) and index 0 counts the users.
// GETVAL on a removed set gives -1, so a comparison with 0 or 1 fails then too.
int ValueOf(int set, int index) { return semctl(set, index, GETVAL); }

// ASSERT macros work only in functions that return void, so a failed start is recorded with EXPECT
// and the object is returned all the same.
std::unique_ptr<Subprocess> Peer(const vorbtest::Subprocess::Options& options = {}) {
  auto peer = std::make_unique<Subprocess>(std::vector<std::string>{LOCK_PEER_PATH}, options);
  EXPECT_TRUE(peer->started());
  return peer;
}

// The peers get this id as the text "11" in their commands; the number and the text must change
// together, or the two processes would use different keys.
constexpr int kLogFileId = 11;

}  // namespace

// semget applies no umask to the mode it is given, unlike open, so the full 0666 can be expected
// whatever the environment of the test run.
TEST(BinaryLock, MakesTwoSemaphoreSetWithMode0666OnFtokKey) {
  std::string path = KeyFile(kLogFileId);
  vorb::BinaryLock lock;
  ASSERT_TRUE(lock.create(path, kLogFileId));
  int set = SetOf(path, kLogFileId);
  ASSERT_GE(set, 0);
  struct semid_ds info;
  ASSERT_EQ(semctl(set, 0, IPC_STAT, &info), 0);
  EXPECT_EQ(info.sem_nsems, 2u);
  EXPECT_EQ(info.sem_perm.mode & 0777, 0666u);
  EXPECT_EQ(ValueOf(set, 1), 1) << "a new set starts with a free mutex";
  EXPECT_EQ(lock.getReferenceCount(), 1);
  EXPECT_TRUE(lock.create(path, kLogFileId)) << "a second create on one object";
  EXPECT_EQ(lock.getReferenceCount(), 1) << "adds no user";
  EXPECT_TRUE(lock.finalize());
}

TEST(BinaryLock, CreateFailsForAPathThatDoesNotExist) {
  vorb::BinaryLock lock;
  EXPECT_FALSE(lock.create(vorbtest::TestRoot() + "/missing/file", kLogFileId));
  // Without a set the count is -1 rather than 0, which keeps "no set" apart from "a set with no
  // users". wait returns false here instead of blocking.
  EXPECT_EQ(lock.getReferenceCount(), -1);
  EXPECT_FALSE(lock.wait());
  EXPECT_TRUE(lock.finalize()) << "finalize without a set";
}

// Both wait and signal take the mutex. signal returns false at once when somebody holds it and
// true when it got it, so a successful signal has to be paired with a release, just like a wait.
TEST(BinaryLock, SignalFailsAtOnceAndWaitBlocksWhileAnotherProcessHolds) {
  std::string path = KeyFile(kLogFileId);
  auto holder = Peer();
  ASSERT_EQ(holder->Ask("binary " + path + " 11"), "ok");
  ASSERT_EQ(holder->Ask("wait"), "ok");

  vorb::BinaryLock lock;
  ASSERT_TRUE(lock.create(path, kLogFileId));
  EXPECT_FALSE(lock.signal());

  auto waiter = Peer();
  ASSERT_EQ(waiter->Ask("binary " + path + " 11"), "ok");
  // Sent without asking for the answer, because the peer answers only once it has the mutex, and
  // that needs the holder's release further down.
  ASSERT_TRUE(waiter->Send("wait"));
  // A timeout leaves nothing consumed, so the "ok" that the same wait prints after the release is
  // still there for the next ReadLine.
  EXPECT_EQ(waiter->ReadLine(300ms), std::nullopt) << "wait returned while the mutex was held";
  ASSERT_EQ(holder->Ask("release"), "ok");
  EXPECT_EQ(waiter->ReadLine(), "ok") << "wait did not return after the release";
  EXPECT_FALSE(lock.signal()) << "the waiter holds it now";
  ASSERT_EQ(waiter->Ask("release"), "ok");
  EXPECT_TRUE(lock.signal());
  EXPECT_TRUE(lock.release());
  EXPECT_EQ(holder->Ask("finalize"), "ok");
  EXPECT_EQ(waiter->Ask("finalize"), "ok");
  EXPECT_TRUE(lock.finalize());
}

TEST(BinaryLock, LastFinalizeRemovesTheSetAndANewSetStartsFree) {
  std::string path = KeyFile(kLogFileId);
  auto peer = Peer();
  ASSERT_EQ(peer->Ask("binary " + path + " 11"), "ok");
  vorb::BinaryLock lock;
  ASSERT_TRUE(lock.create(path, kLogFileId));
  EXPECT_EQ(lock.getReferenceCount(), 2);
  // The peer finalizes while it still holds the mutex. Its user is taken off the count, 2 to 1,
  // and the set stays because this process still uses it.
  ASSERT_EQ(peer->Ask("wait"), "ok");
  ASSERT_EQ(peer->Ask("finalize"), "ok");
  EXPECT_EQ(lock.getReferenceCount(), 1);
  EXPECT_GE(SetOf(path, kLogFileId), 0);
  EXPECT_TRUE(lock.finalize());
  EXPECT_LT(SetOf(path, kLogFileId), 0) << "the last user removes the set";
  EXPECT_EQ(lock.getReferenceCount(), -1);

  vorb::BinaryLock fresh;
  ASSERT_TRUE(fresh.create(path, kLogFileId));
  EXPECT_TRUE(fresh.signal()) << "the new set's mutex is free";
  EXPECT_TRUE(fresh.release());
}

// The two semaphores of the set differ in what a crash does to them. The take of the mutex is
// undone by the system, so others can go on, but the dead process stays counted: one dead and one
// living user give 2. The finalize at the end is then not the last one, and the set is left to the
// removal that KeyFile registered.
TEST(BinaryLock, AHolderKilledWithSigkillFreesTheMutexButKeepsItsUserCount) {
  std::string path = KeyFile(kLogFileId);
  auto peer = Peer();
  ASSERT_EQ(peer->Ask("binary " + path + " 11"), "ok");
  ASSERT_EQ(peer->Ask("wait"), "ok");
  vorb::BinaryLock lock;
  ASSERT_TRUE(lock.create(path, kLogFileId));
  ASSERT_FALSE(lock.signal());
  peer->Kill(SIGKILL);
  // 128 plus the signal number, 137 here, is the shell's way of reporting a death by signal. The
  // wait must come before the next signal call: the undo happens as the process exits, so the
  // mutex may still be taken until then.
  EXPECT_EQ(peer->Wait(), 128 + SIGKILL);
  EXPECT_TRUE(lock.signal()) << "the system undid the dead holder's take";
  EXPECT_EQ(lock.getReferenceCount(), 2) << "users are counted without undo";
  EXPECT_TRUE(lock.release());
  EXPECT_TRUE(lock.finalize());
}

TEST(BinaryLock, DestructorLeavesTheSet) {
  std::string path = KeyFile(kLogFileId);
  {
    vorb::BinaryLock lock;
    ASSERT_TRUE(lock.create(path, kLogFileId));
  }
  EXPECT_LT(SetOf(path, kLogFileId), 0);
}

// Both kinds of binary lock, made by two processes at the same moment.
struct RaceCase {
  const char* name;
  // The command word that makes lock_peer create this kind of lock.
  const char* create;
  int mutexIndex;
  int usersIndex;
};

class SimultaneousCreate : public ::testing::TestWithParam<RaceCase> {};

// About 50 rounds of two real processes each: a few seconds.
TEST_P(SimultaneousCreate, EndsWithOneSetAFreeMutexAndTwoUsers) {
  const RaceCase& c = GetParam();
  // Each round needs a new key file, since two creators can only race to make and initialise a set
  // while the key has none.
  for (int round = 0; round < 50; ++round) {
    std::string path = KeyFile(kLogFileId);
    vorbtest::Gate gate;
    Subprocess::Options options;
    options.gateReadFd = gate.readFd();
    auto a = Peer(options);
    auto b = Peer(options);
    std::string create = std::string(c.create) + " " + path + " 11";
    // Both commands are sent ahead, so the create already waits in each peer's input while the
    // peer blocks in gate. Opening the gate then starts the two creates with as little delay
    // between them as possible.
    for (auto* peer : {a.get(), b.get()}) {
      ASSERT_TRUE(peer->Send("gate"));
      ASSERT_TRUE(peer->Send(create));
    }
    gate.Release();
    for (auto* peer : {a.get(), b.get()}) {
      // The first answer belongs to gate, the second to create.
      ASSERT_EQ(peer->ReadLine(), "ok");
      ASSERT_EQ(peer->ReadLine(), "ok") << "round " << round;
    }
    int set = SetOf(path, kLogFileId);
    ASSERT_GE(set, 0);
    EXPECT_EQ(ValueOf(set, c.mutexIndex), 1) << "round " << round;
    EXPECT_EQ(ValueOf(set, c.usersIndex), 2) << "round " << round;
    // Removed in each round, so that the sets of 50 rounds don't pile up until the process ends.
    semctl(set, 0, IPC_RMID);
  }
}

// The last argument names each case after its lock; gtest allows only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Locks, SimultaneousCreate,
                         ::testing::Values(RaceCase{"BinaryLock", "binary", 1, 0},
                                           RaceCase{"ZVNBinarySemaphore", "zvn", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// getCount reads the mutex: 1 is free, 0 is held. A release by an object that holds nothing must
// leave it at 1, because a value of 2 would let two processes in at once.
TEST(ZVNBinarySemaphore, TakesReleasesAndIgnoresAReleaseWithoutHolding) {
  std::string path = KeyFile(kLogFileId);
  ZVNBinarySemaphore semaphore;
  ASSERT_TRUE(semaphore.create(path.c_str(), kLogFileId));
  EXPECT_EQ(semaphore.getCount(), 1);
  EXPECT_TRUE(semaphore.release()) << "not held: true, nothing done";
  EXPECT_EQ(semaphore.getCount(), 1);
  ASSERT_TRUE(semaphore.tryWait());
  EXPECT_EQ(semaphore.getCount(), 0);

  auto peer = Peer();
  ASSERT_EQ(peer->Ask("zvn " + path + " 11"), "ok");
  EXPECT_EQ(peer->Ask("zvn-signal"), "fail") << "signal never blocks";
  EXPECT_TRUE(semaphore.release());
  EXPECT_EQ(semaphore.getCount(), 1);
  EXPECT_EQ(peer->Ask("zvn-signal"), "ok");
  EXPECT_EQ(peer->Ask("zvn-release"), "ok");
  EXPECT_EQ(peer->Ask("zvn-finalize"), "ok");
  EXPECT_TRUE(semaphore.finalize());
  EXPECT_LT(SetOf(path, kLogFileId), 0);
}

// The maker leaves through _exit without a finalize. Its user count goes back from 2 to 1, unlike
// that of a BinaryLock, but the +1 that made the mutex free has to stay: undone as well, it would
// leave the mutex at 0 and every later take would fail or block.
TEST(ZVNBinarySemaphore, SetStaysUsableAfterItsMakerExits) {
  std::string path = KeyFile(kLogFileId);
  auto maker = Peer();
  ASSERT_EQ(maker->Ask("zvn " + path + " 11"), "ok");
  ZVNBinarySemaphore semaphore;
  ASSERT_TRUE(semaphore.create(path.c_str(), kLogFileId));
  ASSERT_EQ(maker->Ask("exit"), "ok");
  EXPECT_EQ(maker->Wait(), 0);
  int set = SetOf(path, kLogFileId);
  ASSERT_GE(set, 0);
  EXPECT_EQ(ValueOf(set, 0), 1) << "the maker's user count was undone at its exit";
  EXPECT_EQ(semaphore.getCount(), 1) << "the maker's initial +1 was not undone";
  EXPECT_TRUE(semaphore.signal());
  EXPECT_TRUE(semaphore.release());
  EXPECT_TRUE(semaphore.finalize());
  EXPECT_LT(SetOf(path, kLogFileId), 0);
}

TEST(ZVNLoggingFlags, FileFlagIsKeyedOnTheHomeFolderAndBufferFlagElsewhere) {
  std::string home = vorbtest::TestHome();
  ZVNLoggingFileOperationFlag fileFlag;
  ASSERT_TRUE(fileFlag.createFlag());
  // ftok uses only the low 8 bits of the id, here 0x9B; the full value is passed so that the test
  // forms the key from the same arguments as the flag.
  int set = SetOf(home, 0x7FFFFF9B);
  ASSERT_GE(set, 0);
  EXPECT_TRUE(fileFlag.startFileOperation());
  EXPECT_EQ(ValueOf(set, 1), 0);
  EXPECT_TRUE(fileFlag.endFileOperation());
  EXPECT_EQ(ValueOf(set, 1), 1);

  // The buffer flag's id is the process id or the one above it.
  vorbtest::RemoveSemaphoreSetAtExit(home, static_cast<int>(getpid()));
  vorbtest::RemoveSemaphoreSetAtExit(home, static_cast<int>(getpid()) + 1);
  ZVNLoggingBufferOperationFlag bufferFlag;
  ASSERT_TRUE(bufferFlag.createFlag());
  EXPECT_TRUE(bufferFlag.startBufferOperation());
  EXPECT_EQ(ValueOf(set, 1), 1) << "the buffer flag uses another set";
  EXPECT_TRUE(bufferFlag.endBufferOperation());
  EXPECT_TRUE(bufferFlag.finalizeFlag());
  EXPECT_TRUE(fileFlag.finalizeFlag());
  EXPECT_LT(SetOf(home, 0x7FFFFF9B), 0);
}

// The units add up to the full count: 1 + 199 taken here leave 55, and the peer's 55 bring it to
// 0, so both processes are refused the next one. The peer's death gives its 55 back. A release
// then returns one unit, 56, and marks this object as not holding, so the second release changes
// nothing.
TEST(ZVNSemaphoreLock, CountingLockAdmitsExactlyItsCountAcrossProcesses) {
  constexpr int kId = 0x4C;
  vorbtest::RemoveSemaphoreSetAtExit(vorbtest::TestHome(), kId);
  auto lock = std::make_unique<ZVNSemaphoreLock>(kId, 255, LockTypeUser);
  EXPECT_FALSE(lock->isLocked());
  EXPECT_EQ(lock->getCurrentLockCount(), 255);
  ASSERT_TRUE(lock->AcquireLock());
  EXPECT_TRUE(lock->isLocked());
  EXPECT_EQ(lock->getCurrentLockCount(), 254);
  for (int i = 1; i < 200; ++i) ASSERT_TRUE(lock->AcquireLock()) << i;

  auto peer = Peer();
  ASSERT_EQ(peer->Ask("units " + std::to_string(kId) + " 255"), "ok");
  for (int i = 0; i < 55; ++i) ASSERT_EQ(peer->Ask("units-acquire"), "ok") << i;
  EXPECT_EQ(lock->getCurrentLockCount(), 0);
  EXPECT_FALSE(lock->AcquireLock()) << "the 256th unit";
  EXPECT_EQ(peer->Ask("units-acquire"), "fail");

  peer->Kill(SIGKILL);
  peer->Wait();
  EXPECT_EQ(lock->getCurrentLockCount(), 55) << "a dead holder's units come back";
  EXPECT_TRUE(lock->releaseLock());
  EXPECT_EQ(lock->getCurrentLockCount(), 56);
  EXPECT_TRUE(lock->releaseLock()) << "no longer held: nothing to give";
  EXPECT_EQ(lock->getCurrentLockCount(), 56);
  lock.reset();
  EXPECT_LT(SetOf(vorbtest::TestHome(), kId), 0) << "the last user removed the set";
}

TEST(ZVNSemaphoreLock, WithoutASetEverythingFailsQuietly) {
  // The console user's home is missing when HOME is relative and passwd has
  // none; a removed folder gives the same: ftok fails.
  std::string gone = vorbtest::MakeTempDir("gone");
  rmdir(gone.c_str());
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  std::string savedHome = getenv("HOME");
  setenv("HOME", gone.c_str(), 1);
  // HOME names the removed folder only while the constructor runs. The calls below fail although
  // HOME is restored by then, so the object keeps the outcome of its construction.
  ZVNSemaphoreLock lock(0x4D, 3, LockTypeUser);
  setenv("HOME", savedHome.c_str(), 1);
  EXPECT_FALSE(lock.AcquireLock());
  EXPECT_FALSE(lock.isLocked());
  EXPECT_EQ(lock.getCurrentLockCount(), 0);
  EXPECT_TRUE(lock.releaseLock());
}

TEST(NativeLock, ReturnsThePthreadResultsAndSerialisesThreads) {
  VORB_NativeLock::NativeLock lock;
  EXPECT_EQ(lock.acquireLock(), 0);
  EXPECT_EQ(lock.freeLock(), 0);
  // A plain long on purpose: without the lock, increments from the 4 threads would get lost and
  // the sum would miss 4 * 10000 = 40000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        lock.acquireLock();
        ++counter;
        lock.freeLock();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
}
