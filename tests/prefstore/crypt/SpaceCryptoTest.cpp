#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "prefstore/crypt/SpaceCrypto.h"
#include "tests/prefstore/crypt/CryptTestSupport.h"

using crypttest::FromHex;

namespace {

using Aes = SpaceCrypto::Crypt<CryptoPP::Rijndael>;
using Sha256 = SpaceCrypto::Hash<CryptoPP::SHA256>;
using Md5 = SpaceCrypto::Hash<CryptoPP::Weak1::MD5>;

// 32 distinct bytes; their first 16 or 24 serve as the shorter keys.
const std::string kKey32 =
    FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

class SpaceCryptoTest : public ::testing::Test {
 protected:
  crypttest::ScopedStoreSettings settings;
};

}  // namespace

// Expected texts: printf a | openssl enc -aes-{128,192,256}-cbc -K <first 16,
// 24 or 32 bytes of 00 01 .. 1f> -iv f0f1..ff | xxd -p -u
TEST_F(SpaceCryptoTest, KeyLengthSelectsAes128192Or256) {
  struct Case {
    size_t length;
    const char* cipherHex;
  } cases[] = {{16, "203872F58D722A98A2553518CCF408CF"},
               {24, "B9EE668E6765680F140C43EA451B8BAB"},
               {32, "87B4284F573271CB59A5A667DF164550"}};
  for (const Case& c : cases) {
    Aes crypt;
    // One byte is padded to a single 16-byte block, hence 32 hex digits for each key length.
    crypt.setPlainString("a");
    crypt.setKey(kKey32.substr(0, c.length));
    EXPECT_EQ(crypt.Encrypt(), c.cipherHex);
    EXPECT_FALSE(crypt.isError());
  }
}

TEST_F(SpaceCryptoTest, KeyLengthsAreCheckedThenTheCipherRefusesWhatItCannotTake) {
  struct Case {
    size_t length;
    bool refusedAtSetKey;
  } cases[] = {{0, true}, {7, true}, {15, true}, {33, true}, {8, false}, {40, false}};
  // There are two gates. setKey refuses 0 and the lengths here that are not multiples of 8, while
  // 8 and 40 pass it and are stopped only when the cipher is keyed. That second failure also
  // arrives as an error text, not as an exception.
  for (const Case& c : cases) {
    Aes crypt;
    crypt.setPlainString("value");
    crypt.setKey(std::string(c.length, 'k'));
    EXPECT_EQ(crypt.isError(), c.refusedAtSetKey) << c.length;
    if (c.refusedAtSetKey) {
      EXPECT_EQ(crypt.getError(), "No valid Key Length");
      EXPECT_EQ(crypt.Encrypt(), "No valid Key Length") << "an error answers every later step";
    } else {
      std::string answer = crypt.Encrypt();
      EXPECT_TRUE(crypt.isError()) << c.length;
      EXPECT_EQ(answer, crypt.getError());
      EXPECT_NE(answer.find("is not a valid key length"), std::string::npos) << answer;
    }
  }
}

TEST_F(SpaceCryptoTest, EmptyInputsAreRefusedWithTheirTexts) {
  Aes plain;
  plain.setPlainString("");
  EXPECT_TRUE(plain.isError());
  EXPECT_EQ(plain.getError(), "No valid Plain String Length");

  Aes cipher;
  cipher.setEncString("");
  EXPECT_EQ(cipher.getError(), "No valid Encrypted String Length");

  Aes noKey;
  // Setting the plain text alone raises no error; the missing key is noticed only when Encrypt
  // runs.
  noKey.setPlainString("value");
  EXPECT_EQ(noKey.Encrypt(), "You need to set key and/or plain text");
  EXPECT_TRUE(noKey.isError());

  Aes noCipherText;
  noCipherText.setKey(kKey32);
  EXPECT_EQ(noCipherText.Decrypt(), "You need to set key and/or plain text");
}

TEST_F(SpaceCryptoTest, ResetClearsAnErrorAndASecondEncryptAnswersTheKeptText) {
  Aes crypt;
  crypt.setPlainString("");
  // reset makes the same object usable again; without it the error from the empty text would
  // answer the later calls.
  crypt.reset();
  EXPECT_FALSE(crypt.isError());
  crypt.setPlainString("a");
  crypt.setKey(kKey32);
  const std::string first = crypt.Encrypt();
  EXPECT_EQ(first, "87B4284F573271CB59A5A667DF164550");
  EXPECT_EQ(crypt.Encrypt(), first);
}

TEST_F(SpaceCryptoTest, RawFlagsChooseBytesOrHexOnEachSide) {
  Aes encryptor;
  encryptor.setRawOutput(1);
  encryptor.setPlainString("a");
  encryptor.setKey(kKey32);
  const std::string raw = encryptor.Encrypt();
  EXPECT_EQ(raw, FromHex("87B4284F573271CB59A5A667DF164550"));

  Aes rawDecryptor;
  // No input flag is set here, and the cipher text is read as raw bytes; the hex case below calls
  // setRawInput(0). The output flag is separate: left alone, it gives 'a' as its hex code "61".
  rawDecryptor.setRawOutput(1);
  rawDecryptor.setEncString(raw);
  rawDecryptor.setKey(kKey32);
  EXPECT_EQ(rawDecryptor.Decrypt(), "a");

  Aes hexDecryptor;
  hexDecryptor.setRawInput(0);
  hexDecryptor.setEncString("87B4284F573271CB59A5A667DF164550");
  hexDecryptor.setKey(kKey32);
  EXPECT_EQ(hexDecryptor.Decrypt(), "61") << "raw output 0 gives the plain text as hex";
}

TEST_F(SpaceCryptoTest, DamagedCipherTextSetsTheErrorWithCryptoppsMessage) {
  // The first text is 15 bytes and fails on its length. The second is a full block, so it gets as
  // far as the padding check and fails there.
  for (const std::string& text :
       {FromHex("87B4284F573271CB59A5A667DF1645"), std::string(16, '\0')}) {
    Aes crypt;
    crypt.setRawOutput(1);
    crypt.setEncString(text);
    crypt.setKey(kKey32);
    std::string answer = crypt.Decrypt();
    EXPECT_TRUE(crypt.isError());
    EXPECT_FALSE(answer.empty());
    EXPECT_EQ(answer, crypt.getError());
  }
}

namespace {

// The raw cipher text of `plain` under kKey32 and the vector in force.
std::string RawCipher(const std::string& plain) {
  Aes encryptor;
  encryptor.setRawOutput(1);
  encryptor.setPlainString(plain);
  encryptor.setKey(kKey32);
  return encryptor.Encrypt();
}

// Decrypt of raw `cipher` under `key`: the plain text, or "error: <text>";
// with the keyed ciphers of `kept` when it is given.
std::string RawDecrypt(const std::string& cipher, const std::string& key = kKey32,
                       SpaceCrypto::Decryptions<CryptoPP::Rijndael>* kept = nullptr) {
  Aes decryptor;
  decryptor.keepDecryptionsIn(kept);
  decryptor.setRawOutput(1);
  decryptor.setEncString(cipher);
  decryptor.setKey(key);
  std::string answer = decryptor.Decrypt();
  return decryptor.isError() ? "error: " + answer : answer;
}

const char kNotBlocks[] =
    "error: StreamTransformationFilter: ciphertext length is not a multiple of block size";
const char kBadPadding[] = "error: StreamTransformationFilter: invalid PKCS #7 block padding found";

}  // namespace

// The first block of the cipher text of 16 chosen bytes decrypts to exactly
// those bytes, so their end is read as the padding.
TEST_F(SpaceCryptoTest, PaddingIsCheckedByteForByteWithCryptoppsTexts) {
  const std::string body(14, 'b');
  // The last byte is the padding count and must be 1 to 16, with that many equal bytes at the end.
  // 02 02 leaves 14 characters and sixteen 0x10 leave none. 0x00 and 0x11 are out of range, 01 02
  // disagree, and in the last row the first of the sixteen bytes is wrong.
  struct Case {
    std::string lastBlock;
    std::string answer;
  } cases[] = {
      {body + '\x02' + '\x02', body},
      {body + 'b' + '\x01', body + 'b'},
      {std::string(16, '\x10'), ""},
      {body + 'b' + '\x00', kBadPadding},
      {body + 'b' + '\x11', kBadPadding},
      {body + '\x01' + '\x02', kBadPadding},
      {std::string(1, '\x0f') + std::string(15, '\x10'), kBadPadding},
  };
  for (const Case& c : cases) {
    // Sixteen bytes encrypt to two blocks, the second being pure padding. Cutting it off makes the
    // chosen bytes the end of the text.
    const std::string block = RawCipher(c.lastBlock).substr(0, 16);
    EXPECT_EQ(RawDecrypt(block), c.answer) << crypttest::ToHex(c.lastBlock);
  }
  const std::string whole = RawCipher("some value");
  ASSERT_EQ(whole.size(), 16u);
  // The lengths fall on both sides of one and two blocks, so a partial block is refused whether or
  // not whole blocks come before it.
  for (size_t length : {1u, 15u, 17u, 31u, 33u})
    EXPECT_EQ(RawDecrypt((whole + whole + whole).substr(0, length)), kNotBlocks) << length;
  EXPECT_EQ(RawDecrypt(whole), "some value");
  // setKey lets 8 bytes through, so the message comes from the cipher.
  EXPECT_EQ(RawDecrypt(whole, std::string(8, 'k')), "error: AES/CBC: 8 is not a valid key length");
}

// Kept keyed ciphers are reused per key, the vector is not: each text is read
// with the vector in force and its own key, also past the few keys kept, and
// by every owner on its own thread.
TEST_F(SpaceCryptoTest, KeptDecryptionsReadEveryTextWithTheVectorInForceAndItsKey) {
  SpaceCrypto::Decryptions<CryptoPP::Rijndael> kept;
  const std::string key2 =
      FromHex("1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100");
  const std::string first = RawCipher("under the test vector");
  EXPECT_EQ(RawDecrypt(first, kKey32, &kept), "under the test vector");
  EXPECT_EQ(RawDecrypt(first, key2, &kept).rfind("error: ", 0), 0u) << "another key's value";
  {
    prefstore::StoreSettings other = crypttest::TestSettings();
    other.initialisationVector = std::string(16, '\x07');
    crypttest::ScopedStoreSettings changed(other);
    const std::string second = RawCipher("under another vector");
    EXPECT_EQ(RawDecrypt(second, kKey32, &kept), "under another vector");
    EXPECT_NE(RawDecrypt(first, kKey32, &kept), "under the test vector");
  }
  crypttest::ScopedStoreSettings back;
  EXPECT_EQ(RawDecrypt(first, kKey32, &kept), "under the test vector");

  std::vector<std::string> keys;
  for (char fill = 'a'; fill < 'g'; ++fill) keys.push_back(std::string(32, fill));
  for (int round = 0; round < 2; ++round) {
    for (const std::string& key : keys) {
      Aes encryptor;
      encryptor.setRawOutput(1);
      encryptor.setPlainString("under key " + key.substr(0, 1));
      encryptor.setKey(key);
      EXPECT_EQ(RawDecrypt(encryptor.Encrypt(), key, &kept), "under key " + key.substr(0, 1));
    }
  }

  std::vector<std::string> answers(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < answers.size(); ++t) {
    threads.emplace_back([&, t] {
      SpaceCrypto::Decryptions<CryptoPP::Rijndael> own;
      for (int i = 0; i < 200 && answers[t].empty(); ++i) {
        std::string plain = "thread " + std::to_string(t) + " value " + std::to_string(i);
        Aes encryptor;
        encryptor.setRawOutput(1);
        encryptor.setPlainString(plain);
        encryptor.setKey(t % 2 == 0 ? kKey32 : key2);
        std::string got = RawDecrypt(encryptor.Encrypt(), t % 2 == 0 ? kKey32 : key2, &own);
        if (got != plain) answers[t] = plain + " read as " + got;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& answer : answers) EXPECT_EQ(answer, "");
}

// setPlain and addStr are both given "abc", yet the answer is the digest of a single "abc", so the
// text is not counted twice. A second Encrypt repeats that digest and does not go on from an empty
// hash.
TEST(SpaceCryptoHash, Sha256AndMd5GiveTheirStandardDigests) {
  Sha256 sha;
  sha.setPlain("abc");
  sha.addStr("abc");
  EXPECT_EQ(sha.Encrypt(), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(sha.Encrypt(), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");

  Md5 md5;
  md5.setPlain("abc");
  md5.addStr("abc");
  EXPECT_EQ(md5.Encrypt(), "900150983CD24FB0D6963F7D28E17F72");

  Sha256 raw;
  raw.setRawOutput(1);
  raw.setPlain("abc");
  raw.addStr("abc");
  EXPECT_EQ(crypttest::ToHex(raw.Encrypt()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SpaceCryptoHash, MissingPlainTextIsAnError) {
  Sha256 empty;
  empty.setPlain("");
  EXPECT_TRUE(empty.isError());
  EXPECT_EQ(empty.getError(), "Error during plain text assign");
  // While the error stands, added text is dropped. Encrypt then answers that plain text is
  // missing, unlike Crypt, where the first error text is repeated.
  empty.addStr("ignored while in error");
  EXPECT_EQ(empty.Encrypt(), "You need to set plain text");

  Sha256 never;
  EXPECT_EQ(never.Encrypt(), "You need to set plain text");
  EXPECT_TRUE(never.isError());

  never.reset();
  EXPECT_FALSE(never.isError());
  never.setPlain("abc");
  never.addStr("abc");
  // 64 hex digits for the 32 digest bytes: after reset the object hashes normally again.
  EXPECT_EQ(never.Encrypt().size(), 64u);
}
