// The stored credentials of server users: the user record in the real store
// file and the password item in a real gnome-keyring-daemon on a private bus.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "applet/credentials/UserCredentialsLock.h"
#include "applet/entry/AppletGlobals.h"
#include "applet/session/QLTSignInSession.h"
#include "platform/settings/Settings.h"
#include "qltsignin/NMBInterface.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/support/FakeMachineFacts.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SecretAssert.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace {

using QLTSignInSessionNS::QLTSignInSession;

const std::string kGUID = "PGUID-7";
const std::string kName = "alice";
// Distinctive enough that finding it in a log line or a file means the password leaked there.
const std::string kPassword = "pa55-Word!";
const std::string kItemService = "Zorvan Safe Storage";

// The decrypted user record of `guid`, or nothing.
std::optional<std::string> Record(const std::string& guid) {
  NMBLibStruct* ref = nmb_createLibRef(nullptr);
  if (ref == nullptr) return std::nullopt;
  std::optional<std::string> value;
  unsigned int size = 0;
  if (nmb_getValueForKey(ref, "VORB", "QLTSignIn", guid.c_str(), nullptr, &size, true) == NMB_OK &&
      size > 0) {
    std::vector<char> buffer(size);
    char* bytes = buffer.data();
    if (nmb_getValueForKey(ref, "VORB", "QLTSignIn", guid.c_str(), &bytes, &size, true) == NMB_OK)
      value = bytes;
  }
  void* slot = ref;
  nmb_freeLibRef(&slot);
  return value;
}

// Writes a record straight into the store with no password item behind it, which gives states that
// a normal store call would not leave. A failed ASSERT_NE returns from this helper only; the
// calling test goes on.
void PlantRecord(const std::string& guid, const std::string& value) {
  NMBLibStruct* ref = nmb_createLibRef(nullptr);
  ASSERT_NE(nullptr, ref);
  EXPECT_EQ(NMB_OK, nmb_setValueForKey(ref, "VORB", "QLTSignIn", guid.c_str(), value.c_str()));
  void* slot = ref;
  nmb_freeLibRef(&slot);
}

// The item identifier of a record "name{|}identifier".
std::string ItemOf(const std::optional<std::string>& record) {
  if (!record) return "";
  // The last separator counts, because a user name may hold one too. In "al{|}ice{|}ID" it is
  // found at 8, and the text from 8 + 3 = 11 is "ID". A missing record and a record without a
  // separator both give an empty string.
  size_t at = record->rfind("{|}");
  return at == std::string::npos ? "" : record->substr(at + 3);
}

class StoredCredentialsTest : public ::testing::Test {
 protected:
  StoredCredentialsTest()
      : facts(vorbtest::SampleMachine()), session(QLTSignInSession::GetInstance(nullptr)) {
    kLogMessageFnPtr = &vorbtest::CaptureLogLine;
    vorbtest::ClearCapturedLines();
  }
  ~StoredCredentialsTest() override {
    kLogMessageFnPtr = nullptr;
    QLTSignInSession::ReleaseSession(&session);
  }
  void SetUp() override { ASSERT_TRUE(keyring.running()); }
  void TearDown() override {
    // No line holds a user name, a password or an item identifier.
    for (const vorbtest::LogLine& line : vorbtest::CapturedLines()) {
      EXPECT_EQ(std::string::npos, line.message.find(kPassword));
      EXPECT_EQ(std::string::npos, line.message.find(kName));
      EXPECT_EQ(std::string::npos, line.message.find('-')) << "an identifier in a log line";
    }
    // Nor is the password in any file the library or the keyring wrote.
    EXPECT_EQ(vorbtest::FilesHolding(vorbtest::TestHome(), kPassword), std::vector<std::string>{});
    EXPECT_EQ(vorbtest::FilesHolding(keyring.keyringHome(), kPassword), std::vector<std::string>{});
  }

  // Starts one credentials_peer per argument list, releases them together
  // and answers their exit statuses; a peer that failed has its sanitizers'
  // report printed (the peers print nothing of their own).
  std::vector<int> RunPeersAtOnce(const std::vector<std::vector<std::string>>& arguments) {
    vorbtest::Gate gate;
    vorbtest::Subprocess::Options options;
    options.gateReadFd = gate.readFd();
    options.stderrPath = vorbtest::TestRoot() + "/peers.log";
    std::vector<std::unique_ptr<vorbtest::Subprocess>> peers;
    for (const std::vector<std::string>& peerArguments : arguments) {
      std::vector<std::string> argv{CREDENTIALS_PEER_PATH};
      argv.insert(argv.end(), peerArguments.begin(), peerArguments.end());
      peers.push_back(std::make_unique<vorbtest::Subprocess>(argv, options));
    }
    gate.Release();
    std::vector<int> statuses;
    for (auto& peer : peers)
      statuses.push_back(peer->started() ? peer->Wait(std::chrono::seconds(240)) : -1);
    if (statuses != std::vector<int>(statuses.size(), 0))
      std::fprintf(stderr, "%s", vorbtest::ReadFile(options.stderrPath).c_str());
    return statuses;
  }

  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    for (const vorbtest::LogLine& line : vorbtest::CapturedLines())
      messages.push_back(std::to_string(line.level) + " " + line.module + "/" + line.component +
                         " " + line.message);
    return messages;
  }

  // Members are built in this order and destroyed in reverse: the machine facts and the keyring
  // are in place before the session is obtained. The destructor body releases the session while
  // both still exist.
  vorbtest::ScopedMachineFacts facts;
  vorbtest::KeyringSession keyring;
  QLTSignInSession* session;
};

TEST_F(StoredCredentialsTest, StoredCredentialsComeBackWhole) {
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  std::optional<std::string> record = Record(kGUID);
  ASSERT_TRUE(record);
  std::string item = ItemOf(record);
  EXPECT_TRUE(vorbtest::SameSecret(kName + "{|}" + item, *record));
  // The same length as the identifier planted in the "missing item" case below: 32 hex digits and
  // 4 hyphens.
  EXPECT_EQ(36u, item.size());
  EXPECT_EQ(1, keyring.CountItems());
  // A missing item reads as an empty string, which cannot equal kPassword, so it fails the
  // comparison.
  EXPECT_TRUE(vorbtest::SameSecret(kPassword, keyring.ReadSecret(kItemService, item).value_or("")));

  std::string name;
  std::string password;
  ASSERT_EQ(0, session->RetrieveUserCredentialsForPGUID(kGUID, name, password));
  // Compared as one boolean, so a failure prints the expression and not the password.
  EXPECT_TRUE(name == kName && password == kPassword);
  // Two calls log three lines, because a store first deletes whatever the identifier held before.
  // The direct reads through Record add no line.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "20 QLTSignIn/QLTSignIn store user credentials for PGUID....",
                            "20 QLTSignIn/QLTSignIn Delete user credentials for PGUID....",
                            "20 QLTSignIn/QLTSignIn Retrieve User Credentials for pguid....",
                        }));
}

TEST_F(StoredCredentialsTest, ASecondStoreReplacesRecordAndItem) {
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  std::string first = ItemOf(Record(kGUID));
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, "bob", "other-pass"));
  std::string second = ItemOf(Record(kGUID));
  EXPECT_NE(first, second);
  EXPECT_TRUE(vorbtest::SameSecret("bob{|}" + second, Record(kGUID).value_or("")));
  EXPECT_EQ(0, keyring.CountItems(kItemService, first));
  EXPECT_EQ(1, keyring.CountItems());
  EXPECT_EQ(storetest::ShellLines(vorbtest::UserStoreFile(),
                                  "SELECT count(*) FROM nmb_data WHERE subDomain = 'QLTSignIn'"),
            std::vector<std::string>{"1"});
}

TEST_F(StoredCredentialsTest, AnEmptyPasswordDeletesTheOldCredentialsAndStoresNothing) {
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  // The old credentials are deleted before the empty password is refused, so an answer of 26 does
  // not mean that the earlier state survived.
  EXPECT_EQ(26, session->StoreUserCredentialsForPGUID(kGUID, kName, ""));
  EXPECT_FALSE(Record(kGUID));
  EXPECT_EQ(0, keyring.CountItems());
}

TEST_F(StoredCredentialsTest, APasswordThatIsNoTextLeavesTheRecordAndAnswers26) {
  // The bytes ff and fe cannot occur in UTF-8. The record is written before the password item, so
  // when the item fails the record stays behind, naming an item that does not exist.
  EXPECT_EQ(26, session->StoreUserCredentialsForPGUID(kGUID, kName, "pass\xff\xfe"));
  std::optional<std::string> record = Record(kGUID);
  ASSERT_TRUE(record);
  // Position 0 means that the record starts with "alice{|}"; the identifier after it is not known
  // to the test.
  EXPECT_EQ(0u, record->find(kName + "{|}"));
  EXPECT_EQ(0, keyring.CountItems());
  std::string name = "untouched";
  std::string password = "untouched";
  EXPECT_EQ(25, session->RetrieveUserCredentialsForPGUID(kGUID, name, password));
  EXPECT_TRUE(name == "untouched" && password == "untouched");
}

TEST_F(StoredCredentialsTest, AnEmptyIdentifierIsRefusedAndTouchesNothing) {
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  // Drops the lines of the successful store above, so the list at the end covers only the three
  // refused calls.
  vorbtest::ClearCapturedLines();
  std::string name = "untouched";
  std::string password = "untouched";
  EXPECT_EQ(1, session->StoreUserCredentialsForPGUID("", kName, kPassword));
  EXPECT_EQ(1, session->RetrieveUserCredentialsForPGUID("", name, password));
  EXPECT_EQ(1, session->DeleteUserCredentialsForPGUID(""));
  EXPECT_TRUE(name == "untouched" && password == "untouched");
  EXPECT_EQ(1, keyring.CountItems());
  EXPECT_TRUE(Record(kGUID));
  // The refused store logs its opening line and nothing more: it ends before its delete step and
  // without a level 50 line. Retrieval and deletion do log one, and their texts differ at the end.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "20 QLTSignIn/QLTSignIn store user credentials for PGUID....",
                            "20 QLTSignIn/QLTSignIn Retrieve User Credentials for pguid....",
                            "50 QLTSignIn/QLTSignIn PGUID empty!!",
                            "20 QLTSignIn/QLTSignIn Delete user credentials for PGUID....",
                            "50 QLTSignIn/QLTSignIn PGUID empty....",
                        }));
}

// Each case sets the stored state up; retrieval then deletion answer as the
// scheme says, and a failed retrieval writes neither output.
TEST_F(StoredCredentialsTest, RetrieveAndDeleteOverStoredStates) {
  struct Case {
    const char* what;
    std::function<void(QLTSignInSession*)> setUp;
    int retrieved;
    int deleted;
    bool recordAfterDelete;
  };
  const Case cases[] = {
      {"no record", [](QLTSignInSession*) {}, 25, 27, false},
      {"no separator", [](QLTSignInSession*) { PlantRecord(kGUID, "alice-without-item"); }, 25, 27,
       true},
      {"empty user name",
       [](QLTSignInSession* s) { s->StoreUserCredentialsForPGUID(kGUID, "", kPassword); }, 25, 0,
       false},
      {"missing item",
       [](QLTSignInSession*) {
         PlantRecord(kGUID, kName + "{|}0F0F0F0F-0000-4000-8000-000000000000");
       },
       25, 27, false},
      {"separator in the name",
       [](QLTSignInSession* s) { s->StoreUserCredentialsForPGUID(kGUID, "al{|}ice", kPassword); },
       0, 0, false},
  };
  for (const Case& c : cases) {
    c.setUp(session);
    std::string name = "untouched";
    std::string password = "untouched";
    EXPECT_EQ(c.retrieved, session->RetrieveUserCredentialsForPGUID(kGUID, name, password))
        << c.what;
    if (c.retrieved == 0) {
      EXPECT_TRUE(name == "al{|}ice" && password == kPassword) << c.what;
    } else {
      EXPECT_TRUE(name == "untouched" && password == "untouched") << c.what;
    }
    EXPECT_EQ(c.deleted, session->DeleteUserCredentialsForPGUID(kGUID)) << c.what;
    EXPECT_EQ(c.recordAfterDelete, Record(kGUID).has_value()) << c.what;
    EXPECT_EQ(0, keyring.CountItems()) << c.what;
    if (c.recordAfterDelete) {
      void* ref = nmb_createLibRef(nullptr);
      nmb_deleteRecordForFields(static_cast<NMBLibStruct*>(ref), "VORB", "QLTSignIn",
                                kGUID.c_str());
      nmb_freeLibRef(&ref);
    }
  }
}

// A user record that no store key decrypts is removed by the read that
// meets it; its password item is left behind, and both operations fail.
TEST_F(StoredCredentialsTest, AnUndecryptableRecordGoesAndItsItemStays) {
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  std::string item = ItemOf(Record(kGUID));
  storetest::ShellLines(
      vorbtest::UserStoreFile(),
      "UPDATE nmb_data SET value = 'bm90IGEgY2lwaGVyIHRleHQ=' WHERE subDomain = 'QLTSignIn'");
  std::string name = "untouched";
  std::string password = "untouched";
  EXPECT_EQ(25, session->RetrieveUserCredentialsForPGUID(kGUID, name, password));
  EXPECT_TRUE(name == "untouched" && password == "untouched");
  EXPECT_EQ(storetest::ShellLines(vorbtest::UserStoreFile(),
                                  "SELECT count(*) FROM nmb_data WHERE subDomain = 'QLTSignIn'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(27, session->DeleteUserCredentialsForPGUID(kGUID));
  EXPECT_EQ(1, keyring.CountItems(kItemService, item));
}

// Two processes store and read at once, for a bounded number of rounds:
// every store and read succeeds, each reads its own credentials back whole,
// and the identifier they share always holds one of the two pairs, never a
// mix.
TEST_F(StoredCredentialsTest, TwoProcessesAtOnceNeverMix) {
  const std::string shared = "PGUID-shared";
  EXPECT_EQ(RunPeersAtOnce({{"mix", "8", "PGUID-first", "first-user", "first-Pass", shared,
                             "second-user", "second-Pass"},
                            {"mix", "8", "PGUID-second", "second-user", "second-Pass", shared,
                             "first-user", "first-Pass"}}),
            (std::vector<int>{0, 0}));
  std::string name;
  std::string password;
  ASSERT_EQ(0, session->RetrieveUserCredentialsForPGUID(shared, name, password));
  EXPECT_TRUE((name == "first-user" && password == "first-Pass") ||
              (name == "second-user" && password == "second-Pass"));
  ASSERT_EQ(0, session->RetrieveUserCredentialsForPGUID("PGUID-first", name, password));
  EXPECT_TRUE(name == "first-user" && password == "first-Pass");
  ASSERT_EQ(0, session->RetrieveUserCredentialsForPGUID("PGUID-second", name, password));
  EXPECT_TRUE(name == "second-user" && password == "second-Pass");
}

int UserRecords() {
  std::vector<std::string> lines = storetest::ShellLines(
      vorbtest::UserStoreFile(), "SELECT count(*) FROM nmb_data WHERE subDomain = 'QLTSignIn'");
  return lines.size() == 1 ? std::stoi(lines[0]) : -1;
}

// Peers store one user at once, released together, each checking that every
// store answers 0 and every read gives one peer's pair whole: they leave one
// record and one item, and a sign-out then leaves none. About a second: 48
// stores and reads against the real keyring, one at a time.
TEST_F(StoredCredentialsTest, ProcessesStoringOneUserAtOnceLeaveOneRecordAndOneItem) {
  const std::string shared = "PGUID-raced";
  std::vector<std::vector<std::string>> peers;
  for (int index = 0; index < 6; ++index)
    peers.push_back({"race", "8", shared, std::to_string(index)});
  EXPECT_EQ(RunPeersAtOnce(peers), std::vector<int>(6, 0));
  EXPECT_EQ(1, UserRecords());
  EXPECT_EQ(1, keyring.CountItems());
  std::string name;
  std::string password;
  ASSERT_EQ(0, session->RetrieveUserCredentialsForPGUID(shared, name, password));
  EXPECT_EQ("pass-" + name.substr(5), password);
  EXPECT_EQ(1, keyring.CountItems(kItemService, ItemOf(Record(shared))));

  EXPECT_EQ(0, session->DeleteUserCredentialsForPGUID(shared));
  EXPECT_EQ(0, UserRecords());
  EXPECT_EQ(0, keyring.CountItems());
}

// Threads of one process are kept apart as processes are.
TEST_F(StoredCredentialsTest, ThreadsStoringOneUserAtOnceLeaveOneRecordAndOneItem) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int index = 0; index < 4; ++index) {
    threads.emplace_back([&failures, index] {
      QLTSignInSession* own = QLTSignInSession::GetInstance(nullptr);
      const std::string number = std::to_string(index);
      for (int round = 0; round < 4; ++round) {
        std::string name;
        std::string password;
        if (own->StoreUserCredentialsForPGUID(kGUID, "user-" + number, "pass-" + number) != 0 ||
            own->RetrieveUserCredentialsForPGUID(kGUID, name, password) != 0 ||
            name.compare(0, 5, "user-") != 0 || password != "pass-" + name.substr(5))
          ++failures;
      }
      QLTSignInSession::ReleaseSession(&own);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(1, UserRecords());
  EXPECT_EQ(1, keyring.CountItems());
}

// A peer stops inside its store, holding the user's lock, and is killed
// there: the lock is free at once, and the next store runs as always.
TEST_F(StoredCredentialsTest, AHolderKilledInsideAStoreBlocksNoOne) {
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  std::string before = ItemOf(Record(kGUID));
  vorbtest::Subprocess::Options options;
  options.stderrPath = vorbtest::TestRoot() + "/holder.log";
  vorbtest::Subprocess holder({CREDENTIALS_PEER_PATH, "hold", kGUID}, options);
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(std::optional<std::string>("held"), holder.ReadLine(std::chrono::seconds(60)))
      << vorbtest::ReadFile(options.stderrPath);
  EXPECT_FALSE(UserCredentialsLock(kGUID, false).held()) << "the stopped peer holds the lock";
  EXPECT_TRUE(UserCredentialsLock("PGUID-other", false).held()) << "another user's lock is free";

  holder.Kill(SIGKILL);
  EXPECT_EQ(128 + SIGKILL, holder.Wait());
  EXPECT_TRUE(UserCredentialsLock(kGUID, false).held());
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, "bob", "other-pass"));
  EXPECT_EQ(1, UserRecords());
  EXPECT_EQ(1, keyring.CountItems());
  EXPECT_EQ(0, keyring.CountItems(kItemService, before));
}

// The lock is one file beside the store: identifiers that read as paths
// make no file of their own anywhere.
TEST_F(StoredCredentialsTest, TheLockIsOneFileBesideTheStoreWhateverTheIdentifier) {
  for (const std::string& id :
       {std::string("../../../escaped"), std::string("/tmp/absolute"), kGUID})
    ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(id, kName, kPassword)) << id;
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(vorbtest::TestRoot(), error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::string path = it->path().string();
    if (path.find("escaped") != std::string::npos || path.find("absolute") != std::string::npos)
      files.push_back(path);
  }
  EXPECT_EQ(files, std::vector<std::string>{});
  std::string folder = vorbtest::TestHome() + "/.local/share/Zorvan/VORB";
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/QLTSignIn.lock"));
  EXPECT_EQ(0, std::filesystem::file_size(folder + "/QLTSignIn.lock"));
}

// A lock that cannot be had (a folder where its file goes) leaves every
// operation running as without it, with one ERROR line each.
TEST_F(StoredCredentialsTest, ALockThatCannotBeHadLeavesTheStepsRunningWithOneLine) {
  std::string folder = vorbtest::TestHome() + "/.local/share/Zorvan/VORB";
  std::filesystem::create_directories(folder + "/QLTSignIn.lock");
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  std::string name;
  std::string password;
  ASSERT_EQ(0, session->RetrieveUserCredentialsForPGUID(kGUID, name, password));
  EXPECT_TRUE(name == kName && password == kPassword);
  EXPECT_EQ(0, session->DeleteUserCredentialsForPGUID(kGUID));
  EXPECT_EQ(0, UserRecords());
  EXPECT_EQ(0, keyring.CountItems());
  const std::string unlocked =
      "50 QLTSignIn/QLTSignIn Failed in locking the credentials of PGUID, going on without the "
      "lock";
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "20 QLTSignIn/QLTSignIn store user credentials for PGUID....",
                            unlocked,
                            "20 QLTSignIn/QLTSignIn Delete user credentials for PGUID....",
                            "20 QLTSignIn/QLTSignIn Retrieve User Credentials for pguid....",
                            unlocked,
                            "20 QLTSignIn/QLTSignIn Delete user credentials for PGUID....",
                            unlocked,
                        }));
}

// With the keychain out of reach the record still changes as the steps
// say: a store replaces it and answers 26, a retrieval answers 25, a deletion
// removes it and answers 27.
struct OutOfReach {
  const char* what;
  // A plain function pointer is enough, because the lambdas in the list below capture nothing and
  // convert to it.
  void (*breakKeychain)(vorbtest::KeyringSession&);
};

// GoogleTest finds this function by argument type and prints the name of the case instead of the
// raw bytes of the struct.
void PrintTo(const OutOfReach& outOfReach, std::ostream* os) { *os << outOfReach.what; }

class StoredCredentialsOutOfReach : public StoredCredentialsTest,
                                    public ::testing::WithParamInterface<OutOfReach> {};

TEST_P(StoredCredentialsOutOfReach, LeaveTheHalfDoneOutcomes) {
  // The keychain still works at this point, so there is a complete pair for the later steps to
  // replace and delete.
  ASSERT_EQ(0, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  std::string before = Record(kGUID).value_or("");
  GetParam().breakKeychain(keyring);
  EXPECT_EQ(26, session->StoreUserCredentialsForPGUID(kGUID, kName, kPassword));
  std::optional<std::string> after = Record(kGUID);
  ASSERT_TRUE(after);
  // The user name is the same in both stores, so the records can differ only in the identifier.
  // This shows that a new record was written although the store answered 26.
  EXPECT_NE(before, *after);
  std::string name = "untouched";
  std::string password = "untouched";
  EXPECT_EQ(25, session->RetrieveUserCredentialsForPGUID(kGUID, name, password));
  EXPECT_TRUE(name == "untouched" && password == "untouched");
  EXPECT_EQ(27, session->DeleteUserCredentialsForPGUID(kGUID));
  // The record goes even though its item cannot be reached, so the 27 above reports a deletion
  // that was half done.
  EXPECT_FALSE(Record(kGUID));
  // Only the "Silent" case changes this setting, but it outlives the test, so it is reset for
  // whatever runs next in the process.
  platform::ResetSetting(platform::settings::kKeychainTimeoutMs);
}

INSTANTIATE_TEST_SUITE_P(
    Keychain, StoredCredentialsOutOfReach,
    ::testing::Values(
        OutOfReach{"Locked", [](vorbtest::KeyringSession& k) { ASSERT_TRUE(k.LockCollection()); }},
        OutOfReach{"Silent",
                   [](vorbtest::KeyringSession& k) {
                     platform::SetSetting(platform::settings::kKeychainTimeoutMs, "200");
                     k.PauseDaemon();
                   }},
        OutOfReach{"Stopped", [](vorbtest::KeyringSession& k) { k.StopDaemon(); }},
        OutOfReach{"NoBus",
                   [](vorbtest::KeyringSession&) { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }}),
    [](const ::testing::TestParamInfo<OutOfReach>& info) { return std::string(info.param.what); });

}  // namespace
