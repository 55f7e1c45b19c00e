#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prefstore/crypt/CryptEngine.h"
#include "prefstore/crypt/KeyFacts.h"
#include "prefstore/crypt/KeyText.h"
#include "prefstore/crypt/MachineSignature.h"
#include "tests/prefstore/crypt/CryptTestSupport.h"
#include "tests/support/FakeMachineFacts.h"

using crypttest::ToHex;

namespace {

class KeyDerivationTest : public ::testing::Test {
 protected:
  // The list is static and outlives a test, so it is emptied on both sides; a serial left by an
  // earlier test would otherwise seed this one's first key.
  KeyDerivationTest() { CryptEngine::_hddSerialNumList.clear(); }
  ~KeyDerivationTest() override { CryptEngine::_hddSerialNumList.clear(); }

  // Runs the derivation on a seed given as text, so that the generateKey functions can be compared
  // with the seed each should have used.
  static std::string Derive(const std::string& seed) {
    std::string key = "untouched";
    EXPECT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKeyInternal(seed, key)) << seed;
    return key;
  }

  // The pinned keys hold only while these settings are in force, since the derivation text and the
  // vector both enter the cipher step.
  crypttest::ScopedStoreSettings settings;
};

}  // namespace

TEST(KeyText, JumbleSwapsEachPairAndLeavesAnOddLastCharacter) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},           {"a", "a"},           {"ab", "ba"},
      {"abcde", "badce"}, {"abcdef", "badcfe"}, {std::string("\0x", 2), std::string("x\0", 2)}};
  // "abcde" swaps to "ba" and "dc" and keeps the e. The NUL case is built with an explicit length,
  // because a plain literal would end before its first character.
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_TRUE(jumbleStr(text));
    EXPECT_EQ(text, c.out);
  }
}

TEST(KeyText, MergeAppendsTheFirstHalvesThenTheRests) {
  struct Case {
    std::string a, b, out, merged;
  } cases[] = {
      {"abcd", "xyz", "", "abxcdyz"},
      {"", "xyz", "", "xyz"},
      {"abc", "", "", "abc"},
      {"a", "x", "", "ax"},
      {"abcd", "wxyz", "kept:", "kept:abwxcdyz"},
  };
  // Halves round down: "abcd" and "xyz" split as ab|cd and x|yz, giving "ab" + "x" + "cd" + "yz".
  // For "a" and "x" both first halves are empty, which leaves "ax". The output is appended to, so
  // "kept:" stays in front.
  for (const Case& c : cases) {
    std::string a = c.a, b = c.b, out = c.out;
    EXPECT_TRUE(mergeArrays(a, b, out));
    EXPECT_EQ(out, c.merged);
  }
}

// Expected keys computed once outside the library, with the test settings:
// merged = mergeArrays(seed, "alice") with jumbleStr applied; its AES-192-CBC
// cipher text from `openssl enc -aes-192-cbc -K <hex of jumbleStr of
// "AbCdEfGhIjKlMnOpQrStUvWx"> -iv f0f1..ff` as uppercase hex; the uppercase
// hex SHA-256 of that text (Python hashlib); byte i = digest[i] ^ digest[32 + i]
// for i < 32; jumbleStr of those 32 bytes.
TEST_F(KeyDerivationTest, DerivedKeysAreKnownAnswersOfSeedAndUserName) {
  vorbtest::FakeMachineFacts alice = vorbtest::SampleMachine();
  vorbtest::ScopedMachineFacts facts(alice);
  EXPECT_EQ(ToHex(Derive("1234567")),
            "710e08740374027675747106040b7302027073000f007d077576707e047b7402");
  EXPECT_EQ(ToHex(Derive(vorbtest::kSampleMachineSerial)),
            "0b007075750073020609740b73777671060c71040075060507067c0b74700571");
}

TEST_F(KeyDerivationTest, OneCharacterOfTheUserNameChangesTheKey) {
  vorbtest::FakeMachineFacts alicf = vorbtest::SampleMachine();
  alicf.userName = "alicf";
  vorbtest::ScopedMachineFacts facts(alicf);
  EXPECT_EQ(ToHex(Derive("1234567")),
            "70707500750c0074707c74090106037075750a7377097f0403747b7f75057477");
}

TEST_F(KeyDerivationTest, TheThreeKeysComeFromTheirSeedsAndAreStable) {
  vorbtest::ScopedMachineFacts facts(vorbtest::SampleMachine());
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  std::string key1, key2, keyDefault;
  ASSERT_TRUE(CryptEngine::GenerateHDSerialList());
  ASSERT_TRUE(engine.generateKey1(key1));
  ASSERT_TRUE(engine.generateKey2(key2));
  ASSERT_TRUE(engine.generateKey(keyDefault));
  EXPECT_EQ(key1, Derive(vorbtest::kSampleMachineSerial));
  EXPECT_EQ(keyDefault, Derive("1234567"));
  char signature[33];
  ASSERT_TRUE(GenerateMachineSignature(signature));
  EXPECT_EQ(key2, Derive(signature));
  for (const std::string* key : {&key1, &key2, &keyDefault}) EXPECT_EQ(key->size(), 32u);
  EXPECT_NE(key1, key2);
  EXPECT_NE(key2, keyDefault);

  std::string again1, again2, againDefault;
  ASSERT_TRUE(engine.generateKey1(again1));
  ASSERT_TRUE(engine.generateKey2(again2));
  ASSERT_TRUE(engine.generateKey(againDefault));
  EXPECT_EQ(again1, key1);
  EXPECT_EQ(again2, key2);
  EXPECT_EQ(againDefault, keyDefault);
}

TEST_F(KeyDerivationTest, EachFactChangesOnlyTheKeysItEnters) {
  std::string key1, key2;
  {
    vorbtest::ScopedMachineFacts facts(vorbtest::SampleMachine());
    ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey1(key1));
    ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey2(key2));
  }
  struct Case {
    const char* what;
    void (*change)(vorbtest::FakeMachineFacts&);
    bool key1Changes;
    bool key2Changes;
  } cases[] = {
      {"machine serial",
       [](vorbtest::FakeMachineFacts& f) { f.machineSerial = "fedcba9876543210"; }, true, false},
      {"hardware address", [](vorbtest::FakeMachineFacts& f) { f.hardwareAddress->at(5) ^= 1; },
       false, true},
      {"platform serial", [](vorbtest::FakeMachineFacts& f) { f.platformSerial = "C02XK1ABJG5J"; },
       false, true},
      {"user name", [](vorbtest::FakeMachineFacts& f) { f.userName = "bob"; }, true, true},
  };
  for (const Case& c : cases) {
    CryptEngine::_hddSerialNumList.clear();
    vorbtest::FakeMachineFacts changed = vorbtest::SampleMachine();
    c.change(changed);
    vorbtest::ScopedMachineFacts facts(changed);
    std::string other1, other2;
    ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey1(other1));
    ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey2(other2));
    EXPECT_EQ(other1 != key1, c.key1Changes) << c.what;
    EXPECT_EQ(other2 != key2, c.key2Changes) << c.what;
  }
}

TEST_F(KeyDerivationTest, TheMachineSerialIsReadOncePerProcess) {
  vorbtest::FakeMachineFacts first = vorbtest::SampleMachine();
  std::string key1;
  {
    vorbtest::ScopedMachineFacts facts(first);
    ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey1(key1));
  }
  vorbtest::FakeMachineFacts later = vorbtest::SampleMachine();
  later.machineSerial = "another-serial";
  vorbtest::ScopedMachineFacts facts(later);
  std::string again;
  ASSERT_TRUE(CryptEngine::GenerateHDSerialList());
  ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey1(again));
  EXPECT_EQ(again, key1);
  ASSERT_EQ(CryptEngine::_hddSerialNumList.size(), 1u);
  EXPECT_EQ(CryptEngine::_hddSerialNumList.back(), vorbtest::kSampleMachineSerial);
}

TEST_F(KeyDerivationTest, WithoutAMachineSerialTheFirstKeyFailsAndTheSecondServes) {
  vorbtest::FakeMachineFacts noSerial = vorbtest::SampleMachine();
  noSerial.machineSerial.reset();
  vorbtest::ScopedMachineFacts facts(noSerial);
  std::vector<std::string> list;
  EXPECT_FALSE(utilGetHardDiskSerialNumber(list, false));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(CryptEngine::GenerateHDSerialList());
  std::string key1 = "untouched", key2;
  CryptEngine derivation(CE_ENCRYPTION_DEFAULT, "");
  EXPECT_FALSE(derivation.generateKey1(key1));
  EXPECT_EQ(key1, "untouched");
  ASSERT_TRUE(derivation.generateKey2(key2));

  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  ASSERT_TRUE(engine.initialize(CE_ENCRYPTION_DEFAULT, key2));
  std::string stored, back;
  ASSERT_EQ(engine.encrypt("proxy-password", stored), CE_SUCCESS);
  ASSERT_EQ(engine.decrypt(stored, back), CE_SUCCESS);
  EXPECT_EQ(back, "proxy-password");
}

TEST_F(KeyDerivationTest, WithoutAUserNameEveryKeyFails) {
  vorbtest::FakeMachineFacts noUser = vorbtest::SampleMachine();
  noUser.userName.reset();
  vorbtest::ScopedMachineFacts facts(noUser);
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  std::string key1, key2, keyDefault, name = "untouched";
  EXPECT_FALSE(utilGetUserName(name));
  EXPECT_EQ(name, "untouched");
  EXPECT_FALSE(engine.generateKey1(key1));
  EXPECT_FALSE(engine.generateKey2(key2));
  EXPECT_FALSE(engine.generateKey(keyDefault));
  EXPECT_TRUE(key1.empty() && key2.empty() && keyDefault.empty());
}

TEST_F(KeyDerivationTest, ADerivedKeyWithNulBytesEncryptsAndDecrypts) {
  vorbtest::ScopedMachineFacts facts(vorbtest::SampleMachine());
  const std::string key = Derive("1234567");
  ASSERT_NE(key.find('\0'), std::string::npos) << "the pinned key holds NUL bytes";
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  ASSERT_TRUE(engine.initialize(CE_ENCRYPTION_DEFAULT, key));
  std::string stored, back;
  ASSERT_EQ(engine.encrypt("value", stored), CE_SUCCESS);
  ASSERT_EQ(engine.decrypt(stored, back), CE_SUCCESS);
  EXPECT_EQ(back, "value");
}

TEST_F(KeyDerivationTest, TheStoreSettingsEnterEveryKey) {
  vorbtest::ScopedMachineFacts facts(vorbtest::SampleMachine());
  const std::string before = Derive("1234567");
  prefstore::StoreSettings changed = crypttest::TestSettings();
  changed.derivationText[0] = 'B';
  crypttest::ScopedStoreSettings other(changed);
  EXPECT_NE(Derive("1234567"), before);
  changed = crypttest::TestSettings();
  changed.initialisationVector[15] ^= 1;
  ASSERT_TRUE(prefstore::SetStoreSettings(changed));
  EXPECT_NE(Derive("1234567"), before);
  changed = crypttest::TestSettings();
  changed.defaultSeed = 1234568;
  ASSERT_TRUE(prefstore::SetStoreSettings(changed));
  std::string keyDefault;
  ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey(keyDefault));
  EXPECT_EQ(keyDefault, Derive("1234568"));
}
