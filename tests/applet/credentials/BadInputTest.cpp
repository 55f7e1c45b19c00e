// Awkward input through the keychain strings of KeyfoldOSUtilities and
// through both stores of the credential storage, each layer with its own
// answer, against a real gnome-keyring-daemon and the real store file. No
// value is ever truncated and no other item or record is touched.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "applet/credentials/StorageService.h"
#include "applet/osutil/KeyfoldOSUtilities.h"
#include "tests/support/FakeMachineFacts.h"
#include "tests/support/KeyringSession.h"

namespace {

using namespace StorageServiceNS;

constexpr const char* kSubDomain = "Bad Input";
constexpr const char* kSentinelKey = "sentinel";
constexpr const char* kSentinelValue = "sentinel value";

std::string Binary() {
  std::string text;
  for (int c = 1; c < 0x80; ++c) text.push_back(static_cast<char>(c));
  return text + "\xc3\xa9\xe2\x82\xac\xf0\x9f\x94\x91";
}

// One input. `key` names the item or record, `value` is the password. The
// expected answers: the keychain strings (saved, read back whole), the
// storage service with the keychain (set, read) and with the store (set, read).
struct BadInput {
  const char* name;
  std::string key;
  std::string value;
  bool osSaved;
  bool osReadBack;
  int keychainSet;
  int keychainRead;
  int storeSet;
  int storeRead;
};

// Only the case's name: its texts may be secrets.
void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

class BadInputTest : public ::testing::TestWithParam<BadInput> {
 protected:
  BadInputTest() : facts(vorbtest::SampleMachine()), handle(StorageServiceCreateRef()) {}
  ~BadInputTest() override { StorageServiceReleaseRef(&handle); }

  void SetUp() override {
    ASSERT_TRUE(keyring.running());
    ASSERT_EQ(0, StorageServiceSetValueForKeyInSubDomain(handle, kSentinelValue, kSentinelKey,
                                                         kSubDomain, kStorageTypeOS));
    ASSERT_EQ(0, StorageServiceSetValueForKeyInSubDomain(handle, kSentinelValue, kSentinelKey,
                                                         kSubDomain, kStorageTypeNMB));
  }

  void ExpectSentinelsUntouched() {
    EXPECT_TRUE(keyring.ReadSecret(kSubDomain, kSentinelKey) ==
                std::optional<std::string>(kSentinelValue));
    std::string value;
    EXPECT_EQ(0, StorageServiceValueForKeyInSubDomain(handle, value, kSentinelKey, kSubDomain,
                                                      kStorageTypeNMB));
    EXPECT_TRUE(value == kSentinelValue);
  }

  vorbtest::ScopedMachineFacts facts;
  vorbtest::KeyringSession keyring;
  void* handle;
};

TEST_P(BadInputTest, EachLayerAnswersAndNothingIsCut) {
  const BadInput& input = GetParam();

  EXPECT_EQ(input.osSaved, KeyfoldOSUtilities::utilSaveProtectedStringInOSCred(
                               input.value, input.key, kSubDomain));
  std::string read = "untouched";
  bool readBack = KeyfoldOSUtilities::utilGetProtectedStringInOSCred(read, input.key, kSubDomain);
  EXPECT_EQ(input.osReadBack, readBack);
  EXPECT_TRUE(readBack ? read == input.value : read == "untouched") << "keychain string read back";
  EXPECT_EQ(input.osSaved ? 2 : 1, keyring.CountItems());
  if (input.osSaved) {
    EXPECT_TRUE(KeyfoldOSUtilities::utilRemoveProtectedStringInOSCred(input.key, kSubDomain));
  }

  EXPECT_EQ(input.keychainSet, StorageServiceSetValueForKeyInSubDomain(
                                   handle, input.value, input.key, kSubDomain, kStorageTypeOS));
  read = "untouched";
  int keychainRead =
      StorageServiceValueForKeyInSubDomain(handle, read, input.key, kSubDomain, kStorageTypeOS);
  EXPECT_EQ(input.keychainRead, keychainRead);
  EXPECT_TRUE(keychainRead == 0 ? read == input.value : read == "untouched")
      << "keychain value read back";

  EXPECT_EQ(input.storeSet, StorageServiceSetValueForKeyInSubDomain(handle, input.value, input.key,
                                                                    kSubDomain, kStorageTypeNMB));
  read = "untouched";
  int storeRead =
      StorageServiceValueForKeyInSubDomain(handle, read, input.key, kSubDomain, kStorageTypeNMB);
  EXPECT_EQ(input.storeRead, storeRead);
  EXPECT_TRUE(storeRead == 0 ? read == input.value : read == "untouched")
      << "store value read back";

  ExpectSentinelsUntouched();
}

const std::string kLongKey(64 * 1024, 'k');
const std::string kLongValue(1024 * 1024, 'v');

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(
        // An empty password is kept by the keychain strings but never read
        // back; the storage service refuses it (the keychain as an empty
        // argument, the store as a failure).
        BadInput{"EmptyValue", "empty", "", true, false, 2, 3, 3, 3},
        BadInput{"VeryLong", kLongKey, kLongValue, true, true, 0, 0, 0, 0},
        BadInput{"Binary", "binary", Binary(), true, true, 0, 0, 0, 0},
        // Text that is not UTF-8 is no keychain text; the store keeps bytes.
        BadInput{"NotUtf8Value", "not-utf8", "\xff\xfe\x80", false, false, 3, 3, 0, 0},
        BadInput{"NotUtf8Key", "key\xc3", "value", false, false, 3, 3, 0, 0},
        // A password may hold NUL in the keychain; the store's texts end at
        // NUL, so it refuses one rather than cut the value.
        BadInput{"NulInValue", "nul", std::string("pass\0word", 9), true, true, 0, 0, 3, 3},
        // A naming text with NUL would name the sentinel: refused everywhere.
        BadInput{"NulInKey", std::string("sentinel\0other", 14), "attacker", false, false, 3, 3, 3,
                 3}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
