// Keychain items through SecureKeychain, against a real gnome-keyring-daemon
// on a private bus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "applet/credentials/SecureKeychain.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/SecretAssert.h"

namespace {

// The error records carry this same text as their domain, even for calls that pass no service, so
// it is not copied from the argument.
const std::string kService = "Zorvan Safe Storage";
const std::string kAccount = "0A7C0F0E-1B52-4C7D-8E7F-112233445566";

class SecureKeychainTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on a keyring that
  // did not start. The session is a fixture member, so each test has its own.
  void SetUp() override { ASSERT_TRUE(keyring.running()); }
  vorbtest::KeyringSession keyring;
};

// The password contains a space to show that it is stored as given. The last check counts the
// items in the keyring itself, so the deletion is not judged by its return value alone.
TEST_F(SecureKeychainTest, StoresReadsAndDeletesAPassword) {
  SecureKeychainError error;
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("pass word"), kService, kAccount, &error));
  EXPECT_TRUE(vorbtest::SameSecret(
      "pass word", SecureKeychain::getPasswordForService(kService, kAccount).value_or("")));
  EXPECT_TRUE(SecureKeychain::deletePasswordForService(kService, kAccount, &error));
  EXPECT_EQ(0, keyring.CountItems());
}

// Service and account together identify an item, so a second set replaces the password. Were it to
// add an item instead, the count would be 2 and a read could return either password.
TEST_F(SecureKeychainTest, SettingTwiceLeavesOneItemWithTheSecondPassword) {
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("first"), kService, kAccount));
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("second"), kService, kAccount));
  EXPECT_EQ(1, keyring.CountItems(kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret(
      "second", SecureKeychain::getPasswordForService(kService, kAccount).value_or("")));
}

TEST_F(SecureKeychainTest, MissingItemGivesNoneAndTheNotFoundRecord) {
  SecureKeychainError error;
  EXPECT_FALSE(SecureKeychain::getPasswordForService(kService, kAccount, &error));
  EXPECT_EQ("Zorvan Safe Storage", error.domain);
  EXPECT_EQ(-25300, error.code);
  // A fresh record, so the values checked below must come from the deletion and not from the read
  // before it.
  SecureKeychainError deleteError;
  EXPECT_FALSE(SecureKeychain::deletePasswordForService(kService, kAccount, &deleteError));
  EXPECT_EQ("Zorvan Safe Storage", deleteError.domain);
  EXPECT_EQ(-25300, deleteError.code);
  // The error pointer may be left out; the result alone still tells that there is no item.
  EXPECT_FALSE(SecureKeychain::getPasswordDataForService(kService, kAccount));
}

TEST_F(SecureKeychainTest, MissingArgumentGivesMinus1001AndTouchesNothing) {
  // Stored under the very pair that the operations use, so one that went ahead despite its missing
  // argument could change or delete this item.
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("kept"), kService, kAccount));
  using Op = std::function<bool(SecureKeychainError*)>;
  // Holds no text at all, which is not the same as holding an empty one.
  const SecureKeychain::Text none;
  // Each entry leaves out one argument. The reads are reduced to has_value(), so that reads,
  // writes and deletions share one signature and one loop.
  const std::vector<Op> operations = {
      [&](SecureKeychainError* e) {
        return SecureKeychain::getPasswordForService(none, kAccount, e).has_value();
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::getPasswordForService(kService, none, e).has_value();
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::getPasswordDataForService(none, kAccount, e).has_value();
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::getPasswordDataForService(kService, none, e).has_value();
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::deletePasswordForService(none, kAccount, e);
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::deletePasswordForService(kService, none, e);
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::setPassword(none, kService, kAccount, e);
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::setPassword(std::string("x"), none, kAccount, e);
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::setPassword(std::string("x"), kService, none, e);
      },
      [&](SecureKeychainError* e) {
        return SecureKeychain::setPasswordData(std::nullopt, kService, kAccount, e);
      },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    SecureKeychainError error;
    EXPECT_FALSE(operations[i](&error)) << "operation " << i;
    EXPECT_EQ("Zorvan Safe Storage", error.domain) << "operation " << i;
    EXPECT_EQ(-1001, error.code) << "operation " << i;
    // The same refusal without an error record: the operation must not write through the null
    // pointer.
    EXPECT_FALSE(operations[i](nullptr)) << "operation " << i;
  }
  // Counts the whole keyring, so an item stored under some other pair by the "x" writes would show
  // as a 2.
  EXPECT_EQ(1, keyring.CountItems());
  EXPECT_TRUE(vorbtest::SameSecret("kept", keyring.ReadSecret(kService, kAccount).value_or("")));
}

TEST_F(SecureKeychainTest, BytesComeBackWholeAndOnlyUtf8ReadsAsText) {
  // The NUL at the front would make this an empty value if it were handled as a C string, and 0xFF
  // and 0xFE never occur in UTF-8, so the text read has to refuse it.
  const std::vector<uint8_t> bytes = {0x00, 0xFF, 0x41, 0x00, 0xFE};
  ASSERT_TRUE(SecureKeychain::setPasswordData(bytes, kService, kAccount));
  EXPECT_TRUE(
      vorbtest::SameSecret(bytes, SecureKeychain::getPasswordDataForService(kService, kAccount)
                                      .value_or(std::vector<uint8_t>{})));
  SecureKeychainError error;
  EXPECT_FALSE(SecureKeychain::getPasswordForService(kService, kAccount, &error));
  EXPECT_EQ(0, error.code);  // the item was found; its value is not text

  // A zero-length password replaces the bytes. The text read gives none for it, while the data
  // read gives a value that is present but empty.
  ASSERT_TRUE(SecureKeychain::setPasswordData(std::vector<uint8_t>{}, kService, kAccount));
  EXPECT_FALSE(SecureKeychain::getPasswordForService(kService, kAccount));
  // The fallback is the non-empty `bytes`, so a missing item fails this check instead of passing
  // for an empty one.
  EXPECT_TRUE(
      SecureKeychain::getPasswordDataForService(kService, kAccount).value_or(bytes).empty());

  // NUL is valid UTF-8, so this value does read as text, with all three characters.
  const std::string withNul("a\0b", 3);
  ASSERT_TRUE(SecureKeychain::setPassword(withNul, kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret(
      withNul, SecureKeychain::getPasswordForService(kService, kAccount).value_or("")));
}

// The other two items each share one half of the deleted pair: "two" its service, "three" its
// account. A deletion that matched on only one half would take one of them along.
TEST_F(SecureKeychainTest, ItemsOfOtherPairsAreIndependent) {
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("one"), kService, kAccount));
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("two"), kService, "another account"));
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("three"), "another service", kAccount));
  ASSERT_TRUE(SecureKeychain::deletePasswordForService(kService, kAccount));
  EXPECT_TRUE(vorbtest::SameSecret(
      "two", SecureKeychain::getPasswordForService(kService, "another account").value_or("")));
  EXPECT_TRUE(vorbtest::SameSecret(
      "three", SecureKeychain::getPasswordForService("another service", kAccount).value_or("")));
}

TEST_F(SecureKeychainTest, LockedKeychainRefusesWithItsStatusAndKeepsTheItem) {
  ASSERT_TRUE(SecureKeychain::setPassword(std::string("kept"), kService, kAccount));
  // The item has to be stored before the lock, since a locked collection refuses writes.
  ASSERT_TRUE(keyring.LockCollection());
  SecureKeychainError error;
  EXPECT_FALSE(SecureKeychain::setPassword(std::string("new"), kService, kAccount, &error));
  EXPECT_EQ(-25293, error.code);
  SecureKeychainError readError;
  EXPECT_FALSE(SecureKeychain::getPasswordForService(kService, kAccount, &readError));
  EXPECT_EQ(-25293, readError.code);
  // The refused write neither added an item nor removed the one stored before the lock.
  EXPECT_EQ(1, keyring.CountItems());
}

// A plain TEST without the fixture, so no keyring session is started for it. An unreachable
// keychain has its own status, -25291, distinct from the -25293 of a locked one and the -25300 of
// a missing item.
TEST(SecureKeychainWithoutKeychain, EveryOperationFailsAsNotAvailable) {
  SecureKeychainError error;
  EXPECT_FALSE(SecureKeychain::setPassword(std::string("secret"), kService, kAccount, &error));
  EXPECT_EQ(-25291, error.code);
  EXPECT_FALSE(SecureKeychain::getPasswordForService(kService, kAccount, &error));
  EXPECT_FALSE(SecureKeychain::deletePasswordForService(kService, kAccount, &error));
  EXPECT_EQ(-25291, error.code);
}

}  // namespace
