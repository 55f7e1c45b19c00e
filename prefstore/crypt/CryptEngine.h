#pragma once
// CryptEngine: encrypts and decrypts the preferences store's values, digests
// texts, and derives the store's keys from facts of the machine and the user.
//
// A stored value is the uppercase hex text of its AES-256-CBC cipher text
// (PKCS #7 padding, the store's fixed vector, no salt or length prefix), so a
// value of n bytes is stored as 32 * (n / 16 + 1) characters; an empty value is
// never encrypted. A key is a byte string that may hold NUL bytes: it is kept
// and passed with its length, never as a C text.
//
// The store makes a short-lived engine on the caller's stack for each
// operation; an engine is used by one thread at a time. The derivation
// operations need no initialised engine. The process-wide serial list is
// read and written only under the store's key lock (GenerateHDSerialList,
// generateKey1). Failures are non-zero results or false, each with one WARN
// line tagged "CryptEngine" or "NMB"; no key, vector or seed is ever logged.

#include <string>
#include <vector>

#include "prefstore/crypt/SpaceCrypto.h"

enum CE_EncryptionType : int { CE_ENCRYPTION_DEFAULT = 0, CE_ENCRYPTION_AES = 1 };

enum CE_HashType : int { CE_HASH_SHA256 = 1, CE_HASH_MD5 = 3 };

// Results of encrypt, decrypt, getHashStringForType and setKey.
enum CE_Result : int {
  CE_SUCCESS = 0,
  // Not initialised, or the wrapper refused the input or the key (also an
  // unsupported hash type).
  CE_REFUSED = 1,
  CE_NO_KEY = 2,
  // Empty input (an empty key for setKey).
  CE_EMPTY_INPUT = 3,
  // Encryption or digest failed.
  CE_ENCRYPT_FAILED = 4,
  // The text does not decrypt with this key: another key's value, or a
  // damaged one. The store deletes a value that no key decrypts.
  CE_DECRYPT_FAILED = 5,
  // The type is not AES; the output is the input, unchanged.
  CE_NOT_AES = 6,
};

class CryptEngine {
 public:
  // Keeps both unchanged (type 0 stays 0 until initialize); not initialised.
  CryptEngine(CE_EncryptionType type, const std::string& key);
  ~CryptEngine();
  CryptEngine(const CryptEngine&) = delete;
  CryptEngine& operator=(const CryptEngine&) = delete;

  // Sets the type (0 becomes AES) and, when `key` is not empty, the key; an
  // engine still without a key gets the store's default key (generateKey).
  // True when the engine is ready.
  bool initialize(CE_EncryptionType type, const std::string& key);

  // `out` = the uppercase hex cipher text of `in`; CE_Result.
  int encrypt(const std::string& in, std::string& out);
  // `out` = the plain bytes of the uppercase hex cipher text `in`; CE_Result.
  int decrypt(const std::string& in, std::string& out);
  // Later decryptions reuse the keyed ciphers kept in `decryptions` (null:
  // each text keys its own), which must outlive the engine's use of them.
  void keepDecryptionsIn(SpaceCrypto::Decryptions<CryptoPP::Rijndael>* decryptions);
  // `out` = the uppercase hex digest of `in` (64 characters for SHA-256, 32
  // for MD5); 0, 1 (refused, also for another type: `out` untouched) or 4.
  int getHashStringForType(CE_HashType type, const std::string& in, std::string& out);

  // 0, or 3 for an empty key; the initialised state does not change.
  int setKey(const std::string& key);
  int getKey(std::string& out);
  // Stores the type unchanged; 0.
  int setEncryptionType(CE_EncryptionType type);

  // `out` = the 32-byte key derived from `seed` and the user's login name.
  bool generateKeyInternal(std::string seed, std::string& out);
  // The default key, from the store's default seed.
  bool generateKey(std::string& out);
  // The first key, from the machine's serial (the last entry of the list,
  // read first when the list is empty).
  bool generateKey1(std::string& out);
  // The second key, from the machine signature.
  bool generateKey2(std::string& out);
  // Reads the machine's serial into the list when the list is empty; false
  // when it stays empty.
  static bool GenerateHDSerialList();

  // The machine serials read in this process (at most one, read once).
  static std::vector<std::string> _hddSerialNumList;

 private:
  CE_EncryptionType encryptionType;
  std::string key;
  SpaceCrypto::Crypt<CryptoPP::Rijndael> crypt;
  SpaceCrypto::Hash<CryptoPP::SHA256> sha256;
  SpaceCrypto::Hash<CryptoPP::Weak1::MD5> md5;
  bool initialized = false;
};
