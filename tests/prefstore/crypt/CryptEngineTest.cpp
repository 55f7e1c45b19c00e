/*
 * Checks CryptEngine against fixed texts and result codes: encryption and its stored form,
 * decryption, key handling, initialisation and digests. The tests share a fixture that puts store
 * settings and machine facts in place, and many get a ready engine from its helper. Where a call
 * should fail, the output string is often preset to "untouched", which shows whether the failed
 * call wrote to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "prefstore/crypt/CryptEngine.h"
#include "tests/prefstore/crypt/CryptTestSupport.h"
#include "tests/support/FakeMachineFacts.h"

using crypttest::FromHex;

namespace {

// 00 01 .. 1f: an AES-256 key that holds a NUL byte at its start.
const std::string kKey =
    FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// Also 32 bytes long, so a failure with it comes from the wrong key and not from a wrong key
// length.
const std::string kOtherKey(32, 'K');

class CryptEngineTest : public ::testing::Test {
 protected:
  // The user name is needed because the default key cannot be made without one. The facts sit
  // behind a pointer so that the name can be set before they are put in place.
  CryptEngineTest() {
    vorbtest::FakeMachineFacts fake;
    fake.userName = "alice";
    facts = std::make_unique<vorbtest::ScopedMachineFacts>(fake);
  }

  // An initialised AES engine under `key`.
  static std::unique_ptr<CryptEngine> Engine(const std::string& key) {
    auto engine = std::make_unique<CryptEngine>(CE_ENCRYPTION_DEFAULT, "");
    // initialize must answer true even for the 7-byte key used in ResultCodes; an unsuitable
    // length shows only when encrypting or decrypting. The key given to the constructor is empty,
    // so the one in use comes from this call.
    EXPECT_TRUE(engine->initialize(CE_ENCRYPTION_DEFAULT, key));
    return engine;
  }

  crypttest::ScopedStoreSettings settings;
  std::unique_ptr<vorbtest::ScopedMachineFacts> facts;
};

bool IsUppercaseHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

// Expected texts: printf '<value>' | openssl enc -aes-256-cbc
//   -K 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f
//   -iv f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff | xxd -p -u
TEST_F(CryptEngineTest, StoredTextIsTheUppercaseHexOfAes256CbcUnderTheFixedVector) {
  // The one-byte value is padded to one block, 32 hex characters, while the 16-byte value gets a
  // whole extra block of padding and so 64. The value with a NUL is built with its length, as the
  // literal alone would end after "x".
  struct Case {
    std::string value;
    const char* stored;
  } cases[] = {
      {"a", "87B4284F573271CB59A5A667DF164550"},
      {"0123456789abcdef", "CD951146CC74046A56C93A30E4A7CD50E5644B147420CB090229D6C7B90ED616"},
      {"proxy-password", "BACED9DF746BC514B6C9CA8431095C6E"},
      {std::string("x\0y", 3), "3F6156E433A59F8D8A50A66163EF9410"},
  };
  auto engine = Engine(kKey);
  for (const Case& c : cases) {
    std::string stored, back;
    ASSERT_EQ(engine->encrypt(c.value, stored), CE_SUCCESS);
    EXPECT_EQ(stored, c.stored);
    ASSERT_EQ(engine->decrypt(stored, back), CE_SUCCESS);
    EXPECT_EQ(back, c.value);
  }
}

// The length is 32 * (n / 16 + 1) with whole-number division: 15 bytes give 32, 16 give 64, and
// 100 give 32 * 7 = 224.
TEST_F(CryptEngineTest, StoredLengthIs32HexCharactersPerStartedBlockPlusFullPadding) {
  auto engine = Engine(kKey);
  struct Case {
    size_t valueLength;
    size_t storedLength;
  } cases[] = {{1, 32}, {15, 32}, {16, 64}, {17, 64}, {31, 64}, {32, 96}, {100, 224}};
  for (const Case& c : cases) {
    std::string value(c.valueLength, '\0');
    // The bytes start with NUL and pass 127 from the fifth on (4 * 37 = 148), so the round trip
    // covers bytes that are not text. Index 7 gives 259, which wraps to 3.
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>(i * 37);
    std::string stored, back;
    ASSERT_EQ(engine->encrypt(value, stored), CE_SUCCESS);
    EXPECT_EQ(stored.size(), c.storedLength) << c.valueLength;
    EXPECT_TRUE(IsUppercaseHex(stored)) << stored;
    ASSERT_EQ(engine->decrypt(stored, back), CE_SUCCESS);
    EXPECT_EQ(back, value);
  }
}

TEST_F(CryptEngineTest, KeyIsUsedWithAllItsBytesNulsIncluded) {
  std::string stored, back;
  ASSERT_EQ(Engine(kKey)->encrypt("secret", stored), CE_SUCCESS);
  std::string keyWithNulAtTheEnd = kKey;
  // Both keys begin with a NUL and differ only in this last byte. An engine that read the key as a
  // C string would see two empty keys and store the same text twice.
  keyWithNulAtTheEnd[31] = '\0';
  std::string storedWithNul;
  ASSERT_EQ(Engine(keyWithNulAtTheEnd)->encrypt("secret", storedWithNul), CE_SUCCESS);
  EXPECT_NE(stored, storedWithNul);
  ASSERT_EQ(Engine(keyWithNulAtTheEnd)->decrypt(storedWithNul, back), CE_SUCCESS);
  EXPECT_EQ(back, "secret");
}

TEST_F(CryptEngineTest, TextsThatDoNotDecryptWithTheKeyAnswerDecryptionFailed) {
  std::string stored;
  ASSERT_EQ(Engine(kKey)->encrypt("0123456789abcdef", stored), CE_SUCCESS);
  std::string lowercase = stored;
  std::transform(lowercase.begin(), lowercase.end(), lowercase.begin(),
                 [](char c) { return std::tolower(c); });
  // The stored text is 64 characters, one block of data and one of padding. Its first 32 decrypt
  // to the data alone, whose last byte 'f' (102) is no valid padding length, and 40 characters are
  // 20 bytes, not a multiple of 16. A wrong key can by chance leave valid padding, but with key,
  // vector and value all fixed the outcome here does not vary.
  struct Case {
    const char* what;
    std::string key;
    std::string text;
  } cases[] = {
      {"another key", kOtherKey, stored},
      {"lowercase hex", kKey, lowercase},
      {"truncated by one block", kKey, stored.substr(0, 32)},
      {"not a whole block", kKey, stored.substr(0, 40)},
      {"not hex at all", kKey, "this is no stored value"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(Engine(c.key)->decrypt(c.text, out), CE_DECRYPT_FAILED) << c.what;
    EXPECT_EQ(out, "untouched") << c.what;
  }
}

TEST_F(CryptEngineTest, AnOddLastHexCharacterIsIgnored) {
  auto engine = Engine(kKey);
  std::string back;
  // This is the stored text of "a" with one more F. The 33rd character has no partner to form a
  // byte, so the 16 bytes before it decrypt as usual.
  ASSERT_EQ(engine->decrypt("87B4284F573271CB59A5A667DF164550F", back), CE_SUCCESS);
  EXPECT_EQ(back, "a");
}

TEST_F(CryptEngineTest, ResultCodes) {
  // Has a key but is never initialised, which is enough for CE_REFUSED. Empty input is still
  // reported first, so the emptiness check comes before the readiness check.
  CryptEngine fresh(CE_ENCRYPTION_AES, kKey);
  auto copying = Engine(kKey);
  // Changed after initialisation, so the engine is ready and only its type keeps it from using
  // AES.
  copying->setEncryptionType(static_cast<CE_EncryptionType>(2));
  // Seven bytes are refused before the cipher is tried, with the same code for both directions.
  // Eight and forty pass that check and fail in AES, so the code then tells encrypting from
  // decrypting; the 40-byte key is not cut down to 32.
  auto shortKey = Engine(std::string(7, 'k'));
  auto eightByteKey = Engine(std::string(8, 'k'));
  auto fortyByteKey = Engine(std::string(40, 'k'));
  std::string stored;
  ASSERT_EQ(Engine(kKey)->encrypt("value", stored), CE_SUCCESS);

  struct Case {
    const char* what;
    CryptEngine* engine;
    bool encrypt;
    std::string in;
    int result;
  } cases[] = {
      {"empty input to encrypt", copying.get(), true, "", CE_EMPTY_INPUT},
      {"empty input to decrypt", copying.get(), false, "", CE_EMPTY_INPUT},
      {"empty input before readiness", &fresh, true, "", CE_EMPTY_INPUT},
      {"not initialised, encrypt", &fresh, true, "value", CE_REFUSED},
      {"not initialised, decrypt", &fresh, false, stored, CE_REFUSED},
      {"key the wrapper refuses, encrypt", shortKey.get(), true, "value", CE_REFUSED},
      {"key the wrapper refuses, decrypt", shortKey.get(), false, stored, CE_REFUSED},
      {"key AES refuses, encrypt", eightByteKey.get(), true, "value", CE_ENCRYPT_FAILED},
      {"40-byte key, encrypt", fortyByteKey.get(), true, "value", CE_ENCRYPT_FAILED},
      {"key AES refuses, decrypt", eightByteKey.get(), false, stored, CE_DECRYPT_FAILED},
      {"type not AES, encrypt", copying.get(), true, "value", CE_NOT_AES},
      {"type not AES, decrypt", copying.get(), false, stored, CE_NOT_AES},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    int result = c.encrypt ? c.engine->encrypt(c.in, out) : c.engine->decrypt(c.in, out);
    EXPECT_EQ(result, c.result) << c.what;
    // With a type other than AES the input is copied to the output although the code is not
    // CE_SUCCESS. The other failures leave the output as it was.
    EXPECT_EQ(out, c.result == CE_NOT_AES ? c.in : "untouched") << c.what;
  }
}

TEST_F(CryptEngineTest, TypeZeroBecomesAesAtInitialisation) {
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  ASSERT_TRUE(engine.initialize(CE_ENCRYPTION_DEFAULT, kKey));
  std::string stored;
  EXPECT_EQ(engine.encrypt("a", stored), CE_SUCCESS);
  // The same text as in the fixed-vector test under the same key, so the value was really
  // encrypted with AES and not just accepted.
  EXPECT_EQ(stored, "87B4284F573271CB59A5A667DF164550");
}

TEST_F(CryptEngineTest, InitialisingWithoutAKeyGivesTheStoresDefaultKey) {
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  ASSERT_TRUE(engine.initialize(CE_ENCRYPTION_DEFAULT, ""));
  std::string key;
  EXPECT_EQ(engine.getKey(key), CE_SUCCESS);
  std::string expected;
  // A separate engine makes the expected key. The two agree because the fixture holds the machine
  // facts steady between the calls.
  ASSERT_TRUE(CryptEngine(CE_ENCRYPTION_DEFAULT, "").generateKey(expected));
  EXPECT_EQ(key, expected);

  CryptEngine keyed(CE_ENCRYPTION_DEFAULT, kKey);
  ASSERT_TRUE(keyed.initialize(CE_ENCRYPTION_DEFAULT, ""));
  keyed.getKey(key);
  EXPECT_EQ(key, kKey) << "a key given at construction stays";
}

TEST_F(CryptEngineTest, WithoutAUserNameTheDefaultKeyFailsAndTheEngineStaysUnready) {
  // Takes the place of the fixture's facts for this test and has no user name set.
  vorbtest::ScopedMachineFacts nobody(vorbtest::FakeMachineFacts{});
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  EXPECT_FALSE(engine.initialize(CE_ENCRYPTION_DEFAULT, ""));
  std::string out;
  EXPECT_EQ(engine.encrypt("value", out), CE_REFUSED);
}

TEST_F(CryptEngineTest, SetKeyRefusesAnEmptyKeyAndKeepsTheReadiness) {
  // The constructor's key and type do not make the engine ready, and neither does the later
  // setKey: only initialize does, so the last encrypt is still refused.
  CryptEngine engine(CE_ENCRYPTION_AES, kKey);
  EXPECT_EQ(engine.setKey(""), CE_EMPTY_INPUT);
  std::string key;
  engine.getKey(key);
  EXPECT_EQ(key, kKey);
  EXPECT_EQ(engine.setKey(kOtherKey), CE_SUCCESS);
  engine.getKey(key);
  EXPECT_EQ(key, kOtherKey);
  std::string out;
  EXPECT_EQ(engine.encrypt("value", out), CE_REFUSED) << "setKey does not initialise";
}

TEST_F(CryptEngineTest, DigestsAreUppercaseHexOfSha256OrMd5) {
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  // Digests need neither a key nor initialisation. Empty input answers CE_REFUSED here, not
  // CE_EMPTY_INPUT as encrypt does, and so does a type that is neither of the two hashes.
  struct Case {
    CE_HashType type;
    std::string in;
    int result;
    std::string out;
  } cases[] = {
      {CE_HASH_SHA256, "abc", CE_SUCCESS,
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {CE_HASH_MD5, "abc", CE_SUCCESS, "900150983CD24FB0D6963F7D28E17F72"},
      // printf 'a\0b' | sha256sum
      {CE_HASH_SHA256, std::string("a\0b", 3), CE_SUCCESS,
       "59B271AE1BBCB1D31D41929817F4B16FB439EB4F31520B5AD1D5CE98920A7138"},
      {CE_HASH_SHA256, "", CE_REFUSED, "untouched"},
      {static_cast<CE_HashType>(2), "abc", CE_REFUSED, "untouched"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(engine.getHashStringForType(c.type, c.in, out), c.result) << c.type << " " << c.in;
    EXPECT_EQ(out, c.out);
  }
}
