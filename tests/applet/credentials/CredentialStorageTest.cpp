// The storage service and its two stores: the preferences store (the real
// store file, read back with the sqlite3 shell) and the keychain (the fake,
// and a real gnome-keyring-daemon where the item itself matters).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "applet/credentials/CredentialStorage.h"
#include "applet/credentials/KeyfoldNMBWrapper.h"
#include "applet/credentials/StorageService.h"
#include "qltsignin/NMBInterface.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/FakeMachineFacts.h"
#include "tests/support/FileProbes.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/SecretAssert.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace StorageServiceNS;
using Lines = std::vector<std::string>;

using vorbtest::Exists;

// A handle for the length of a test, released at its end.
class CredentialStorageTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the sample machine facts are in place before the
  // service handle is created. The destructor body runs before the members are destroyed, so the
  // handle is also released while those facts still hold.
  CredentialStorageTest() : facts(vorbtest::SampleMachine()), handle(StorageServiceCreateRef()) {}
  ~CredentialStorageTest() override { StorageServiceReleaseRef(&handle); }

  // Reads the store file through the sqlite3 shell instead of the service, so a test compares what
  // is really on disk. Each record becomes one line such as "VORB|s|k", sorted by key; the value
  // is left out because it is stored encrypted.
  Lines Records() {
    return storetest::ShellLines(
        vorbtest::UserStoreFile(),
        "SELECT domain || '|' || subDomain || '|' || key FROM nmb_data ORDER BY key");
  }

  // Has to stay declared ahead of the handle: the constructor relies on this order.
  vorbtest::ScopedMachineFacts facts;
  void* handle;
};

// The key, sub-domain, value and type are all usable here, so the null handle is the only possible
// cause of the 1. It differs from the 2 and 3 that bad arguments give.
TEST_F(CredentialStorageTest, NullHandleIsRefusedAndTouchesNoStore) {
  vorbtest::FakeKeychain keychain;
  std::string value = "untouched";
  for (StorageType_e type : {kStorageTypeNMB, kStorageTypeOS}) {
    EXPECT_EQ(1, StorageServiceSetValueForKeyInSubDomain(nullptr, "v", "k", "s", type));
    EXPECT_EQ(1, StorageServiceValueForKeyInSubDomain(nullptr, value, "k", "s", type));
    EXPECT_EQ(1, StorageServiceRemoveKeyInSubDomain(nullptr, "k", "s", type));
  }
  EXPECT_TRUE(vorbtest::SameSecret("untouched", value));
  EXPECT_EQ(0, keychain.calls);
  // A refused call must not even create the store file, so the handle is checked before a store is
  // opened.
  EXPECT_FALSE(Exists(vorbtest::UserStoreFile()));
}

// Each case blanks exactly one argument and runs against both stores, so a wrong status points to
// one argument of one operation.
TEST_F(CredentialStorageTest, EmptyArgumentsGiveTwoForTheKeychainAndThreeForTheStore) {
  vorbtest::FakeKeychain keychain;
  // This record makes a wrong removal visible: if an empty key meant "the whole sub-domain", the
  // "remove, empty key" case would delete it and the final listing would be empty.
  ASSERT_EQ(0, StorageServiceSetValueForKeyInSubDomain(handle, "kept", "k", "s", kStorageTypeNMB));
  struct Case {
    const char* what;
    std::function<int(StorageType_e)> call;
    int keychainResult;
    int storeResult;
  };
  // Shared by reference with the read cases, so the single check after the loop covers every read
  // on both stores.
  std::string value = "untouched";
  const Case cases[] = {
      {"set, empty value",
       [&](StorageType_e t) {
         return StorageServiceSetValueForKeyInSubDomain(handle, "", "k", "s", t);
       },
       2, 3},
      {"set, empty key",
       [&](StorageType_e t) {
         return StorageServiceSetValueForKeyInSubDomain(handle, "v", "", "s", t);
       },
       2, 3},
      {"set, empty sub-domain",
       [&](StorageType_e t) {
         return StorageServiceSetValueForKeyInSubDomain(handle, "v", "k", "", t);
       },
       2, 3},
      {"read, empty key",
       [&](StorageType_e t) {
         return StorageServiceValueForKeyInSubDomain(handle, value, "", "s", t);
       },
       2, 3},
      {"read, empty sub-domain",
       [&](StorageType_e t) {
         return StorageServiceValueForKeyInSubDomain(handle, value, "k", "", t);
       },
       2, 3},
      // The store is handed the empty key as a text and refuses it; it never
      // deletes the whole sub-domain.
      {"remove, empty key",
       [&](StorageType_e t) { return StorageServiceRemoveKeyInSubDomain(handle, "", "s", t); }, 2,
       3},
      {"remove, empty sub-domain",
       [&](StorageType_e t) { return StorageServiceRemoveKeyInSubDomain(handle, "k", "", t); }, 2,
       3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.keychainResult, c.call(kStorageTypeOS)) << c.what;
    EXPECT_EQ(c.storeResult, c.call(kStorageTypeNMB)) << c.what;
  }
  EXPECT_TRUE(vorbtest::SameSecret("untouched", value));
  // The keychain storage answers 2 by itself: an empty argument never reaches the keychain.
  EXPECT_EQ(0, keychain.calls);
  EXPECT_EQ(Records(), (Lines{"VORB|s|k"}));
}

// A type that names neither store gives 3, the general failure, although handle and arguments are
// good. No store serves as a default: the keychain sees no call and no store file appears.
TEST_F(CredentialStorageTest, ATypeWithoutAStoreGivesThreeAndTouchesNothing) {
  vorbtest::FakeKeychain keychain;
  std::string value = "untouched";
  for (int raw : {2, -1, 100}) {
    auto type = static_cast<StorageType_e>(raw);
    EXPECT_EQ(3, StorageServiceSetValueForKeyInSubDomain(handle, "v", "k", "s", type));
    EXPECT_EQ(3, StorageServiceValueForKeyInSubDomain(handle, value, "k", "s", type));
    EXPECT_EQ(3, StorageServiceRemoveKeyInSubDomain(handle, "k", "s", type));
  }
  EXPECT_TRUE(vorbtest::SameSecret("untouched", value));
  EXPECT_EQ(0, keychain.calls);
  EXPECT_FALSE(Exists(vorbtest::UserStoreFile()));
}

// Follows one value through the store: written by the service, looked at raw in the file, read by
// the library's own interface, then read and removed by the service.
TEST_F(CredentialStorageTest, StoreValuesSitEncryptedUnderVorbAndReadBack) {
  ASSERT_EQ(0, StorageServiceSetValueForKeyInSubDomain(handle, "the value", "the key", "QLTSignIn",
                                                       kStorageTypeNMB));
  // The caller passes only a sub-domain and a key; the domain "VORB" is added on the way to the
  // store.
  EXPECT_EQ(Records(), (Lines{"VORB|QLTSignIn|the key"}));
  Lines stored = storetest::ShellLines(vorbtest::UserStoreFile(), "SELECT value FROM nmb_data");
  ASSERT_EQ(1u, stored.size());
  EXPECT_EQ(std::string::npos, stored[0].find("the value"));

  // A second, independent reader: it shows that the record is an ordinary one of the preferences
  // library, which can decrypt it without the credential storage.
  NMBLibStruct* ref = nmb_createLibRef(nullptr);
  ASSERT_NE(nullptr, ref);
  unsigned int size = 0;
  // The first call has no buffer and only asks for the size; the second fills a buffer of that
  // size. EXPECT_STREQ reads up to a NUL, so the test relies on the size including the terminator.
  ASSERT_EQ(NMB_OK, nmb_getValueForKey(ref, "VORB", "QLTSignIn", "the key", nullptr, &size, true));
  std::vector<char> buffer(size);
  char* bytes = buffer.data();
  ASSERT_EQ(NMB_OK, nmb_getValueForKey(ref, "VORB", "QLTSignIn", "the key", &bytes, &size, true));
  EXPECT_STREQ("the value", bytes);
  // The release function takes the address of a void pointer, hence the copy. Only the slot is
  // handed over, so `ref` must not be used after this call.
  void* slot = ref;
  EXPECT_EQ(NMB_OK, nmb_freeLibRef(&slot));

  std::string value;
  EXPECT_EQ(0, StorageServiceValueForKeyInSubDomain(handle, value, "the key", "QLTSignIn",
                                                    kStorageTypeNMB));
  EXPECT_TRUE(vorbtest::SameSecret("the value", value));
  EXPECT_EQ(0, StorageServiceRemoveKeyInSubDomain(handle, "the key", "QLTSignIn", kStorageTypeNMB));
  EXPECT_EQ(Records(), Lines{});
  // The store counts a removal that matches nothing as done.
  EXPECT_EQ(0, StorageServiceRemoveKeyInSubDomain(handle, "the key", "QLTSignIn", kStorageTypeNMB));
}

// A missing record gives 3 in both stores, unlike the 2 that the keychain storage gives for an
// empty argument. The caller's text stays as it was, so the status alone tells whether a value was
// read.
TEST_F(CredentialStorageTest, AFailedReadLeavesTheOutput) {
  vorbtest::FakeKeychain keychain;
  std::string value = "untouched";
  EXPECT_EQ(3, StorageServiceValueForKeyInSubDomain(handle, value, "absent", "s", kStorageTypeNMB));
  EXPECT_EQ(3, StorageServiceValueForKeyInSubDomain(handle, value, "absent", "s", kStorageTypeOS));
  EXPECT_TRUE(vorbtest::SameSecret("untouched", value));
}

TEST_F(CredentialStorageTest, NulInsideAStoreTextIsRefusedNeverCut) {
  ASSERT_EQ(
      0, StorageServiceSetValueForKeyInSubDomain(handle, "victim", "user", "s", kStorageTypeNMB));
  // The explicit length keeps the NUL: six characters, "user", NUL and "x". Cut at the NUL, the
  // key would become "user" and name the existing record, so the write would replace "victim", the
  // read would return it and the removal would delete it.
  const std::string cutKey("user\0x", 6);
  std::string value = "untouched";
  EXPECT_EQ(
      3, StorageServiceSetValueForKeyInSubDomain(handle, "attacker", cutKey, "s", kStorageTypeNMB));
  EXPECT_EQ(3, StorageServiceSetValueForKeyInSubDomain(handle, std::string("a\0b", 3), "other", "s",
                                                       kStorageTypeNMB));
  EXPECT_EQ(3, StorageServiceValueForKeyInSubDomain(handle, value, cutKey, "s", kStorageTypeNMB));
  EXPECT_EQ(3, StorageServiceRemoveKeyInSubDomain(handle, cutKey, "s", kStorageTypeNMB));
  // Here the sub-domain carries the NUL: two characters that would shrink to "s" and match the
  // existing record.
  EXPECT_EQ(3, StorageServiceRemoveKeyInSubDomain(handle, "user", std::string("s\0", 2),
                                                  kStorageTypeNMB));
  // Has to come before the next read, which succeeds and overwrites `value`.
  EXPECT_TRUE(vorbtest::SameSecret("untouched", value));
  ASSERT_EQ(0, StorageServiceValueForKeyInSubDomain(handle, value, "user", "s", kStorageTypeNMB));
  EXPECT_TRUE(vorbtest::SameSecret("victim", value));
  // One line shows both that the first record survived and that the refused write under "other"
  // left nothing behind.
  EXPECT_EQ(Records(), (Lines{"VORB|s|user"}));
}

// The sub-domain becomes the item's service and the key its account, as the direct read from the
// keyring shows. A missing item reads as an empty text there, which cannot equal "secret".
TEST_F(CredentialStorageTest, KeychainValuesGoThroughTheKeychainStrings) {
  vorbtest::KeyringSession keyring;
  ASSERT_TRUE(keyring.running());
  ASSERT_EQ(0, StorageServiceSetValueForKeyInSubDomain(handle, "secret", "account", "service",
                                                       kStorageTypeOS));
  EXPECT_TRUE(
      vorbtest::SameSecret("secret", keyring.ReadSecret("service", "account").value_or("")));
  std::string value;
  EXPECT_EQ(
      0, StorageServiceValueForKeyInSubDomain(handle, value, "account", "service", kStorageTypeOS));
  EXPECT_TRUE(vorbtest::SameSecret("secret", value));
  EXPECT_EQ(0, StorageServiceRemoveKeyInSubDomain(handle, "account", "service", kStorageTypeOS));
  // Removing an absent item is a failure in the keychain, whereas the preferences store answers 0
  // for the same request.
  EXPECT_EQ(3, StorageServiceRemoveKeyInSubDomain(handle, "account", "service", kStorageTypeOS));
  EXPECT_EQ(0, keyring.CountItems());
  EXPECT_FALSE(Exists(vorbtest::UserStoreFile()));
}

// The storage objects are static members of CredentialStorage, shared by the process, so releasing
// a handle has to reset them as well as the caller's pointer.
TEST(StorageServiceRelease, NullsTheHandleAndDropsTheSingletons) {
  vorbtest::FakeKeychain keychain;
  void* handle = StorageServiceCreateRef();
  ASSERT_NE(nullptr, handle);
  std::string value;
  // The status does not matter. The read makes sure that a keychain storage object exists, so that
  // the null check after the release proves something was dropped.
  StorageServiceValueForKeyInSubDomain(handle, value, "k", "s", kStorageTypeOS);
  EXPECT_NE(nullptr, CredentialStorage::sOSCredentialStorageObj);
  StorageServiceReleaseRef(&handle);
  EXPECT_EQ(nullptr, handle);
  EXPECT_EQ(nullptr, CredentialStorage::sOSCredentialStorageObj);
  EXPECT_EQ(nullptr, CredentialStorage::sNMBCredentialStorageObj);
  // The handle is already null here and the next call passes no handle address at all; both must
  // be harmless.
  StorageServiceReleaseRef(&handle);
  StorageServiceReleaseRef(nullptr);
  EXPECT_EQ(nullptr, handle);
}

// NMBFreeLibRef is called only before a reference exists, where it still answers true. The
// reference created afterwards is left for the wrapper's destructor to free.
TEST(KeyfoldNMBWrapperTest, FreesAReferenceItStillHolds) {
  vorbtest::ScopedMachineFacts facts(vorbtest::SampleMachine());
  // The sanitizer's leak check fails the test if the reference outlives the wrapper.
  KeyfoldNMBWrapper wrapper;
  EXPECT_TRUE(wrapper.NMBFreeLibRef());
  ASSERT_TRUE(wrapper.NMBCreateLibRef());
  std::string domain = "VORB";
  std::string subDomain = "s";
  std::vector<std::string> keys;
  // The keys are written in reverse alphabetical order, but only their number is checked, so the
  // test promises no order for the key list.
  for (std::string key : {"b", "a"}) {
    std::string value = "v";
    ASSERT_TRUE(wrapper.NMBSetValueForKey(domain, subDomain, key, value));
  }
  ASSERT_TRUE(wrapper.NMBGetKeyList(domain, subDomain, keys));
  EXPECT_EQ(2u, keys.size());
}

}  // namespace
