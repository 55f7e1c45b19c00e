// The Secret Service keychain against a real gnome-keyring-daemon on a
// private bus (tests/support/KeyringSession.h).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainLock.h"
#include "platform/keychain/KeychainStatus.h"
#include "platform/settings/Settings.h"
#include "tests/support/CaseName.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/SecretAssert.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace {

using platform::ActiveKeychain;
namespace status = platform::keychain;

const std::string kService = "Test Service";
const std::string kAccount = "6F1C8C1E-4C53-4B0A-9B1E-2D8D3C2B1A00";

// Every test gets a keyring session of its own, built with the fixture and ended with it. If the
// session is not running, the failed ASSERT in SetUp keeps the test body from running.
class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(keyring.running()); }
  vorbtest::KeyringSession keyring;
};

TEST_F(KeychainTest, KeepsEveryByteOfASecret) {
  // The length must be given: built from the bare literal, the string would end at the first zero
  // byte and hold just "a". The seven bytes include two zeros and two that are not valid UTF-8.
  const std::string secret("a\0b\xff\xfe\x00z", 7);
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, secret));
  std::string read;
  ASSERT_EQ(status::kSuccess, ActiveKeychain().CopyMatching(kService, kAccount, read));
  EXPECT_TRUE(vorbtest::SameSecret(secret, read));
  // Reads the item through the session instead of the keychain, so an error made alike in writing
  // and reading would still show. A missing item becomes an empty string and fails the comparison.
  EXPECT_TRUE(vorbtest::SameSecret(secret, keyring.ReadSecret(kService, kAccount).value_or("")));
  EXPECT_EQ(1, keyring.CountItems());
}

TEST_F(KeychainTest, KeepsAnEmptySecret) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, ""));
  // Starts with other text, so that an output left unwritten cannot be taken for an empty secret.
  std::string read = "before";
  ASSERT_EQ(status::kSuccess, ActiveKeychain().CopyMatching(kService, kAccount, read));
  EXPECT_TRUE(vorbtest::SameSecret("", read));
}

TEST_F(KeychainTest, AddNeverReplacesAnItem) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, "first"));
  EXPECT_EQ(status::kDuplicateItem, ActiveKeychain().Add(kService, kAccount, "second"));
  std::string read;
  ASSERT_EQ(status::kSuccess, ActiveKeychain().CopyMatching(kService, kAccount, read));
  EXPECT_TRUE(vorbtest::SameSecret("first", read));
  // A refused add must neither change the first secret nor leave a second item beside it.
  EXPECT_EQ(1, keyring.CountItems(kService, kAccount));
}

TEST_F(KeychainTest, MissingItemIsNotFoundAndLeavesTheOutput) {
  // On failure the caller's string has to stay exactly as it was, which an empty starting value
  // could not show.
  std::string read = "kept";
  EXPECT_EQ(status::kItemNotFound, ActiveKeychain().CopyMatching(kService, kAccount, read));
  EXPECT_TRUE(vorbtest::SameSecret("kept", read));
  EXPECT_EQ(status::kItemNotFound, ActiveKeychain().Delete(kService, kAccount));
}

TEST_F(KeychainTest, DeleteRemovesEveryItemOfThePairAndNoOther) {
  // Two items under one pair cannot come from Add, which refuses the second, so the session plants
  // them directly.
  ASSERT_TRUE(keyring.PlantItem(kService, kAccount, "one"));
  ASSERT_TRUE(keyring.PlantItem(kService, kAccount, "two"));
  // Each of these neighbours shares one half of the pair, so a Delete that matched on the service
  // alone or the account alone would remove one of them.
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, "other account", "three"));
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add("other service", kAccount, "four"));
  EXPECT_EQ(status::kSuccess, ActiveKeychain().Delete(kService, kAccount));
  EXPECT_EQ(0, keyring.CountItems(kService, kAccount));
  EXPECT_TRUE(
      vorbtest::SameSecret("three", keyring.ReadSecret(kService, "other account").value_or("")));
  EXPECT_TRUE(
      vorbtest::SameSecret("four", keyring.ReadSecret("other service", kAccount).value_or("")));
  EXPECT_EQ(status::kItemNotFound, ActiveKeychain().Delete(kService, kAccount));
}

// Another program's item under the pair is the pair's one item: the keychain
// reads it, refuses to add beside it and removes it; and what the keychain
// adds, the other program finds under its label and schema.
TEST_F(KeychainTest, AnotherProgramsItemIsThePairsItem) {
  const std::vector<std::string> pair{"service", kService, "account", kAccount};
  // Runs the command-line tool with the pair's attributes appended to the given arguments. An
  // empty result stands for a run without success, which is how the lookup after the Delete is
  // read.
  auto tool = [&](std::vector<std::string> arguments,
                  const std::optional<std::string>& input = std::nullopt) {
    arguments.insert(arguments.end(), pair.begin(), pair.end());
    return keyring.SecretTool(arguments, input);
  };
  // Each item found is introduced by a line that starts with "[", so counting those lines counts
  // the items. A failed run gives -1, which cannot be confused with an empty result of 0.
  auto items = [&] {
    std::optional<std::vector<std::string>> lines = tool({"search", "--all"});
    return lines ? std::count_if(lines->begin(), lines->end(),
                                 [](const std::string& l) { return l[0] == '['; })
                 : -1;
  };
  // Compares whole lines, so a label or secret that merely contains the expected text does not
  // count.
  auto listed = [&](const std::string& line) {
    std::optional<std::vector<std::string>> lines = tool({"search", "--all"});
    return lines && std::find(lines->begin(), lines->end(), line) != lines->end();
  };

  ASSERT_TRUE(tool({"store", "--label=theirs"}, "their secret"));
  std::string read;
  ASSERT_EQ(status::kSuccess, ActiveKeychain().CopyMatching(kService, kAccount, read));
  // The stored secret ends in a newline here, and the keychain has to hand it over instead of
  // trimming it.
  EXPECT_TRUE(vorbtest::SameSecret("their secret\n", read));
  EXPECT_EQ(status::kDuplicateItem, ActiveKeychain().Add(kService, kAccount, "ours"));
  EXPECT_EQ(1, items());
  EXPECT_TRUE(listed("secret = their secret"));
  // The item was made by the other program, yet Delete must remove it, or a later Add for this
  // pair would keep answering duplicate.
  EXPECT_EQ(status::kSuccess, ActiveKeychain().Delete(kService, kAccount));
  EXPECT_EQ(0, items());
  EXPECT_FALSE(tool({"lookup"}));

  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, "ours"));
  EXPECT_EQ(1, items());
  EXPECT_TRUE(listed("secret = ours"));
  EXPECT_TRUE(listed("label = " + kService));
  EXPECT_TRUE(listed(std::string("schema = vorb.keychain.GenericPassword")));
}

TEST_F(KeychainTest, RefusesNamesThatAreNotUtf8OrHoldNul) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, "kept"));
  // In turn: a zero byte in the middle, bytes that cannot occur in UTF-8, a two-byte character cut
  // after its first byte, and the real account with a zero byte at its end. Cut at that zero, the
  // last one would equal kAccount, and a Delete would then hit the item that must be kept.
  const std::string bad[] = {std::string("a\0b", 3), "\xff\xfe", "caf\xc3",
                             std::string(kAccount + '\0')};
  // Each bad name is tried once as the service and once as the account, since checking one half
  // would not protect the other.
  for (const std::string& name : bad) {
    std::string read = "untouched";
    EXPECT_EQ(status::kBadParameter, ActiveKeychain().Add(name, kAccount, "x"));
    EXPECT_EQ(status::kBadParameter, ActiveKeychain().Add(kService, name, "x"));
    EXPECT_EQ(status::kBadParameter, ActiveKeychain().CopyMatching(name, kAccount, read));
    EXPECT_EQ(status::kBadParameter, ActiveKeychain().CopyMatching(kService, name, read));
    EXPECT_EQ(status::kBadParameter, ActiveKeychain().Delete(name, kAccount));
    EXPECT_EQ(status::kBadParameter, ActiveKeychain().Delete(kService, name));
    EXPECT_TRUE(vorbtest::SameSecret("untouched", read));
  }
  EXPECT_EQ(1, keyring.CountItems());
  EXPECT_TRUE(vorbtest::SameSecret("kept", keyring.ReadSecret(kService, kAccount).value_or("")));
}

TEST_F(KeychainTest, KeepsLongNamesAndLargeSecretsWhole) {
  const std::string account(64 * 1024, 'a');
  std::string secret(1024 * 1024, '\0');
  // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats: 1, 8,
  // 15 and so on up to 253, then 260, which wraps to 4. Lost, doubled or shifted pieces therefore
  // show up.
  for (size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<char>(i * 7 + 1);
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, account, secret));
  std::string read;
  ASSERT_EQ(status::kSuccess, ActiveKeychain().CopyMatching(kService, account, read));
  // Compared inside EXPECT_TRUE so that a failure does not print a megabyte from each side.
  EXPECT_TRUE(read == secret);
  // An account one letter shorter must not match, which shows that the long name is compared in
  // full.
  EXPECT_EQ(0, keyring.CountItems(kService, account.substr(1)));
  EXPECT_EQ(status::kSuccess, ActiveKeychain().Delete(kService, account));
}

TEST_F(KeychainTest, LockedCollectionRefusesAtOnceAndKeepsItems) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, "kept"));
  ASSERT_TRUE(keyring.LockCollection());
  std::string read = "untouched";
  EXPECT_EQ(status::kLockedOrDenied, ActiveKeychain().CopyMatching(kService, kAccount, read));
  // This pair already has an item, but the lock decides the answer, not the duplicate. The next
  // add uses a pair without an item, so its refusal can come only from the locked collection.
  EXPECT_EQ(status::kLockedOrDenied, ActiveKeychain().Add(kService, kAccount, "new"));
  EXPECT_EQ(status::kLockedOrDenied, ActiveKeychain().Add(kService, "another account", "new"));
  EXPECT_EQ(status::kLockedOrDenied, ActiveKeychain().Delete(kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", read));
  // Items can still be counted while the collection is locked, so this covers both the refused
  // adds and the refused Delete.
  EXPECT_EQ(1, keyring.CountItems());
}

// Once the default collection is known to be unlocked, an add asks the
// service only whether the pair has an item and to create it.
TEST_F(KeychainTest, AnAddInAKnownUnlockedCollectionOnlySearchesAndCreates) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, "first", "one"));
  // Recording starts after the first add, which has by then found out the state of the collection.
  // The list therefore holds the calls of the second add alone, and any extra question to the
  // service would break the exact comparison.
  ASSERT_TRUE(keyring.RecordServiceCalls());
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, "second", "two"));
  EXPECT_EQ((std::vector<std::string>{"SearchItems", "CreateItem"}), keyring.TakeServiceCalls());
  EXPECT_EQ(2, keyring.CountItems());
}

// The collection locked by another client between two adds: the second
// refuses at once, without trying to create its item there.
TEST_F(KeychainTest, ACollectionLockedBetweenTwoAddsRefusesTheSecond) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, "first", "one"));
  // The first add has left the keychain believing that the collection is unlocked, and this makes
  // that belief stale. The second add has to notice it before it asks for an item to be created.
  ASSERT_TRUE(keyring.LockCollection());
  ASSERT_TRUE(keyring.RecordServiceCalls());
  EXPECT_EQ(status::kLockedOrDenied, ActiveKeychain().Add(kService, "second", "two"));
  std::vector<std::string> calls = keyring.TakeServiceCalls();
  // Only the creation is ruled out; which other calls are made to discover the lock is left open.
  EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "CreateItem"));
  EXPECT_EQ(0, keyring.CountItems(kService, "second"));
  EXPECT_EQ(1, keyring.CountItems());
}

TEST_F(KeychainTest, StoppedDaemonIsNotAvailable) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, "kept"));
  // An item was stored before, so the answer must be "not available" and not "not found", which a
  // caller could take as leave to create the item anew.
  keyring.StopDaemon();
  std::string read = "untouched";
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().CopyMatching(kService, kAccount, read));
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Add(kService, kAccount, "new"));
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Delete(kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", read));
}

// A daemon that answers nothing holds each operation only for the time-out
// setting (short here), and the keychain works again once it answers.
TEST_F(KeychainTest, SilentDaemonTimesOutThenRecovers) {
  ASSERT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, "kept"));
  // Shortens the wait for the three calls below. It is reset before the recovery check, so that
  // the daemon gets the usual time to answer once it is resumed.
  platform::SetSetting(platform::settings::kKeychainTimeoutMs, "300");
  keyring.PauseDaemon();
  auto started = std::chrono::steady_clock::now();
  std::string read = "untouched";
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().CopyMatching(kService, kAccount, read));
  // Uses an account without an item, so the failure cannot be that of a duplicate.
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Add(kService, "another account", "new"));
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Delete(kService, kAccount));
  // Generous bound: three operations of 0.3 s each, never the bus's 25 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", read));
  keyring.ResumeDaemon();
  platform::ResetSetting(platform::settings::kKeychainTimeoutMs);
  ASSERT_EQ(status::kSuccess, ActiveKeychain().CopyMatching(kService, kAccount, read));
  EXPECT_TRUE(vorbtest::SameSecret("kept", read));
  // Requests sent to the paused daemon might still be carried out once it runs again. A count of
  // 1, with the secret unchanged, shows that neither the timed-out add nor the timed-out Delete
  // took effect.
  EXPECT_EQ(1, keyring.CountItems());
}

// Turns a missing answer into text that equals no status number, so a peer that died or stayed
// silent shows up readably in the failure message.
std::string Answer(const std::optional<std::string>& line) { return line.value_or("(no answer)"); }

// Starts a helper process that works on one account of kService and takes commands as lines. A
// gate descriptor is needed only for the "gated" commands; the default of -1 leaves the gate out.
std::unique_ptr<vorbtest::Subprocess> StartPeer(const std::string& account, int gateFd = -1) {
  vorbtest::Subprocess::Options options;
  options.gateReadFd = gateFd;
  return std::make_unique<vorbtest::Subprocess>(
      std::vector<std::string>{KEYCHAIN_PEER_PATH, kService, account}, options);
}

// Several processes add (or save, deleting first) one new pair at the same
// instant: each round, every one is connected to the keychain, waits at one
// gate, and all are let go together.
struct RaceCase {
  // The word sent to each peer after "gated ", also used for the name of the test case.
  const char* command;
  // Whether exactly one answers success (an add), or at least one (a save,
  // whose delete may remove the item of an earlier save).
  bool exactlyOne;
};

// Deriving from KeychainTest gives each command its own keyring session, so items from the adds
// cannot influence the saves.
class KeychainRaceTest : public KeychainTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(KeychainRaceTest, ProcessesThatMeetOnOnePairLeaveOneItem) {
  constexpr int kPeers = 8;
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    // A new account in each round keeps the item left by the round before from deciding the race.
    const std::string account = kAccount + "-" + std::to_string(round);
    vorbtest::Gate gate;
    std::vector<std::unique_ptr<vorbtest::Subprocess>> peers;
    for (int i = 0; i < kPeers; ++i) peers.push_back(StartPeer(account, gate.readFd()));
    // The answer "not found" proves two things before the race: the peer has reached the keychain,
    // and the pair is still empty.
    for (auto& peer : peers)
      ASSERT_EQ(std::to_string(status::kItemNotFound), Answer(peer->Ask("copy")));
    // Peer 3 is sent "gated add peer-3", for instance, so the secret tells who wrote it. Each
    // "waiting" is read before the gate opens; otherwise early peers could finish before late ones
    // start.
    for (int i = 0; i < kPeers; ++i)
      ASSERT_EQ("waiting", Answer(peers[i]->Ask(std::string("gated ") + GetParam().command +
                                                " peer-" + std::to_string(i))));
    gate.Release();
    std::set<std::string> succeeded;
    for (int i = 0; i < kPeers; ++i) {
      // After the gate opens each peer sends one status number. The limit of 30 seconds turns a
      // peer that hangs into a failed check instead of a stuck test.
      std::string answer = Answer(peers[i]->ReadLine(std::chrono::seconds(30)));
      if (answer == "0") {
        succeeded.insert("peer-" + std::to_string(i));
      } else {
        EXPECT_EQ(std::to_string(status::kDuplicateItem), answer)
            << "peer " << i << ", round " << round;
      }
    }
    // The central rule: however the processes interleave, the pair ends with one item, neither two
    // nor none.
    EXPECT_EQ(1, keyring.CountItems(kService, account)) << "round " << round;
    if (GetParam().exactlyOne) {
      EXPECT_EQ(1u, succeeded.size()) << "round " << round;
    } else {
      EXPECT_LE(1u, succeeded.size()) << "round " << round;
    }
    // The surviving secret must belong to a peer that was told it had succeeded. If peer 2 and
    // peer 5 both report a successful save, either secret will do, but that of a peer answered
    // with duplicate will not. A missing item reads as an empty string, which is not in the set.
    EXPECT_EQ(1u, succeeded.count(keyring.ReadSecret(kService, account).value_or("")))
        << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(AddsAndSaves, KeychainRaceTest,
                         ::testing::Values(RaceCase{"add", true}, RaceCase{"save", false}),
                         [](const ::testing::TestParamInfo<RaceCase>& info) {
                           // Test names allow a limited set of characters, so the command goes
                           // through CaseName.
                           return vorbtest::CaseName(info.param.command);
                         });

// Whether a process holds the keychain's lock now.
bool LockIsTaken() { return !platform::KeychainLock(std::chrono::steady_clock::now()).held(); }

// A process stopped while it adds (the daemon held still until it has the
// lock) keeps another process's add waiting only for that add's time-out;
// once it is killed, the next add goes through at once.
TEST_F(KeychainTest, AStoppedAdderHoldsOthersForTheirTimeOutAndAKilledOneNotAtAll) {
  std::unique_ptr<vorbtest::Subprocess> peer = StartPeer(kAccount);
  // Both processes do a lookup while the daemon still answers. The later waits then concern the
  // add and its lock, not the first connection.
  ASSERT_EQ(std::to_string(status::kItemNotFound), Answer(peer->Ask("copy")));
  std::string read;
  ASSERT_EQ(status::kItemNotFound, ActiveKeychain().CopyMatching(kService, kAccount, read));
  // The order matters: with the daemon paused first, the peer's add cannot complete, so it is sure
  // to be inside the locked part once LockIsTaken sees the lock.
  keyring.PauseDaemon();
  ASSERT_TRUE(peer->Send("add theirs"));
  ASSERT_TRUE(vorbtest::WaitFor(LockIsTaken));
  // A stopped process stays alive and keeps its lock. With the daemon resumed right after, that
  // lock is the one thing left that can hold up the add below.
  peer->Kill(SIGSTOP);
  keyring.ResumeDaemon();

  platform::SetSetting(platform::settings::kKeychainTimeoutMs, "300");
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Add(kService, kAccount, "ours"));
  peer->Kill(SIGKILL);
  // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137. Waiting also makes
  // sure that the process has ended, and its lock with it, before the next add.
  EXPECT_EQ(128 + SIGKILL, peer->Wait());
  platform::ResetSetting(platform::settings::kKeychainTimeoutMs);
  // Success instead of a duplicate also shows that the interrupted add left no item behind.
  EXPECT_EQ(status::kSuccess, ActiveKeychain().Add(kService, kAccount, "ours"));
  EXPECT_EQ(1, keyring.CountItems(kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret("ours", keyring.ReadSecret(kService, kAccount).value_or("")));
}

// The lock file is the user's: in the runtime folder, else in the
// Application Support folder.
TEST(KeychainLock, LivesInTheRuntimeFolderElseInApplicationSupport) {
  EXPECT_EQ(std::string(getenv("XDG_RUNTIME_DIR")) + "/vorb.keychain.lock",
            platform::KeychainLock::Path());
  // Three values that must not be used: empty, a relative path, and an absolute path to a folder
  // that does not exist. The path changes after each setenv, so it is worked out afresh on each
  // call and not remembered.
  for (const char* runtime : {"", "relative/run", "/nonexistent-runtime-folder"}) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    EXPECT_EQ(std::string(getenv("XDG_DATA_HOME")) + "/vorb.keychain.lock",
              platform::KeychainLock::Path())
        << runtime;
  }
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(std::string(getenv("XDG_DATA_HOME")) + "/vorb.keychain.lock",
            platform::KeychainLock::Path());
  // The deadline has already come, so the lock is taken without waiting or not at all. Holding it
  // also creates the file whose mode is checked next.
  platform::KeychainLock held(std::chrono::steady_clock::now());
  EXPECT_TRUE(held.held());
  struct stat info {};
  ASSERT_EQ(0, stat(platform::KeychainLock::Path().c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);
}

TEST(KeychainWithoutService, BusWhereNothingServesIsNotAvailable) {
  vorbtest::KeyringSession::Options options;
  // The bus itself runs, but nothing on it offers the keychain's service. This is a different
  // failure from having no bus, yet callers get the same status.
  options.withKeyring = false;
  vorbtest::KeyringSession bus(options);
  ASSERT_TRUE(bus.running());
  std::string read = "untouched";
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Add(kService, kAccount, "x"));
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().CopyMatching(kService, kAccount, read));
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Delete(kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", read));
}

TEST(KeychainWithoutService, NoBusIsNotAvailable) {
  // The isolated test process names a bus socket of its own that does not
  // exist, never the machine's session bus.
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(nullptr, address);
  // A find result of 0 means that the address begins with the test's own root. This guards against
  // running the calls below on the user's real keychain.
  EXPECT_EQ(0u, std::string(address).find("unix:path=" + vorbtest::TestRoot() + "/"));
  // D-Bus clients commonly look for a bus in the runtime folder when no address is set, so that
  // folder must lie in the test's root before the address is removed below.
  EXPECT_EQ(0u, std::string(getenv("XDG_RUNTIME_DIR")).find(vorbtest::TestRoot() + "/"));
  std::string read = "untouched";
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Add(kService, kAccount, "x"));
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().CopyMatching(kService, kAccount, read));
  // Up to here the address named a socket that does not exist; now there is no address at all, and
  // the status must stay the same.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(status::kNotAvailable, ActiveKeychain().Delete(kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", read));
}

}  // namespace
