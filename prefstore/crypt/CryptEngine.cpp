#include "prefstore/crypt/CryptEngine.h"

#include <utility>

#include "prefstore/crypt/KeyFacts.h"
#include "prefstore/crypt/KeyText.h"
#include "prefstore/crypt/MachineSignature.h"
#include "prefstore/crypt/StoreSettings.h"
#include "utils/logging/Logger.h"
#include "utils/native/NativeConversions.h"

namespace {

constexpr char kEngineTag[] = "CryptEngine";
constexpr char kStoreTag[] = "NMB";

Logger& Log() { return *Logger::getInstance(); }

}  // namespace

std::vector<std::string> CryptEngine::_hddSerialNumList;

CryptEngine::CryptEngine(CE_EncryptionType type, const std::string& key)
    : encryptionType(type), key(key) {}

CryptEngine::~CryptEngine() = default;

bool CryptEngine::initialize(CE_EncryptionType type, const std::string& newKey) {
  encryptionType = type == CE_ENCRYPTION_DEFAULT ? CE_ENCRYPTION_AES : type;
  // An empty newKey keeps the key the engine already holds; only when that is empty too is one
  // derived. A failed derivation leaves key empty, because generateKeyInternal writes its output
  // as the last step.
  if (!newKey.empty()) key = newKey;
  if (key.empty() && !generateKey(key)) {
    Log().logWarn(kEngineTag, "Failed in key generation");
    return false;
  }
  initialized = true;
  return true;
}

int CryptEngine::encrypt(const std::string& in, std::string& out) {
  if (in.empty()) {
    Log().logWarn(kEngineTag, "invalid arguments to cryptEngine encrypt");
    return CE_EMPTY_INPUT;
  }
  if (!initialized) {
    Log().logWarn(kEngineTag, "CryptEngine is not initialized...");
    return CE_REFUSED;
  }
  if (key.empty()) {
    Log().logWarn(kEngineTag, "key should be set before proceeding for encryption...");
    return CE_NO_KEY;
  }
  // For any other type the text is passed through unchanged, and CE_NOT_AES instead of CE_SUCCESS
  // tells the caller that no cipher ran.
  if (encryptionType != CE_ENCRYPTION_AES) {
    out = in;
    return CE_NOT_AES;
  }
  // decrypt uses the same crypt object, so each call starts with a reset and then supplies its
  // text and key anew.
  crypt.reset();
  crypt.setPlainString(in);
  if (crypt.isError()) {
    Log().logWarn(kEngineTag, "While encrypting ...failed to set plain string  error: %s",
                  crypt.getError().c_str());
    return CE_REFUSED;
  }
  crypt.setKey(key);
  if (crypt.isError()) {
    Log().logWarn(kEngineTag, "While encrypting ...failed to set key  error: %s",
                  crypt.getError().c_str());
    return CE_REFUSED;
  }
  std::string cipherText = crypt.Encrypt();
  if (crypt.isError()) {
    Log().logWarn(kEngineTag, "Failed to encrypt data  error: %s", crypt.getError().c_str());
    return CE_ENCRYPT_FAILED;
  }
  // The output is assigned only after the last error check, so a failed call leaves the caller's
  // string as it was.
  out = std::move(cipherText);
  return CE_SUCCESS;
}

int CryptEngine::decrypt(const std::string& in, std::string& out) {
  if (in.empty()) {
    Log().logWarn(kEngineTag, "invalid arguments to cryptEngine decrypt");
    return CE_EMPTY_INPUT;
  }
  if (!initialized) {
    Log().logWarn(kEngineTag, "CryptEngine is not initialized...");
    return CE_REFUSED;
  }
  if (key.empty()) {
    Log().logWarn(kEngineTag, "key should be set before proceeding for decryption...");
    return CE_NO_KEY;
  }
  if (encryptionType != CE_ENCRYPTION_AES) {
    out = in;
    return CE_NOT_AES;
  }
  crypt.reset();
  // Both flags are set on each decrypt, after the reset and before the input is handed over;
  // encrypt sets neither and works with what reset leaves.
  crypt.setRawOutput(1);
  crypt.setRawInput(0);
  crypt.setEncString(in);
  if (crypt.isError()) {
    Log().logWarn(kEngineTag, "While decrypting ...failed to set encrypt key  error: %s",
                  crypt.getError().c_str());
    return CE_REFUSED;
  }
  crypt.setKey(key);
  if (crypt.isError()) {
    Log().logWarn(kEngineTag, "While decrypting ...failed to set key  error: %s",
                  crypt.getError().c_str());
    return CE_REFUSED;
  }
  std::string plainText = crypt.Decrypt();
  if (crypt.isError()) {
    Log().logWarn(kEngineTag, "Failed in error: %s", crypt.getError().c_str());
    return CE_DECRYPT_FAILED;
  }
  out = std::move(plainText);
  return CE_SUCCESS;
}

void CryptEngine::keepDecryptionsIn(SpaceCrypto::Decryptions<CryptoPP::Rijndael>* decryptions) {
  crypt.keepDecryptionsIn(decryptions);
}

namespace {

// One body serves both hash wrappers, which need only offer the same calls. The derived keys
// depend on this digest, so a change to the sequence of calls could change those keys as well.
template <class Wrapper>
int Digest(Wrapper& hash, const std::string& in, std::string& out) {
  hash.reset();
  hash.setPlain(in);
  if (hash.isError()) {
    Log().logWarn(kEngineTag, "While hashing ...failed to set plain string  error: %s",
                  hash.getError().c_str());
    return CE_REFUSED;
  }
  hash.addStr(in);
  if (hash.isError()) {
    Log().logWarn(kEngineTag, "While hashing ...failed to update string  error: %s",
                  hash.getError().c_str());
    return CE_REFUSED;
  }
  std::string digest = hash.Encrypt();
  if (hash.isError()) {
    Log().logWarn(kEngineTag, "Failed to hash data  error: %s", hash.getError().c_str());
    return CE_ENCRYPT_FAILED;
  }
  out = digest;
  return CE_SUCCESS;
}

}  // namespace

int CryptEngine::getHashStringForType(CE_HashType type, const std::string& in, std::string& out) {
  // Empty input is logged but still hashed, unlike in encrypt and decrypt, which refuse it.
  if (in.empty()) Log().logWarn(kEngineTag, "Invalid arguments to getHashStringForType");
  if (type == CE_HASH_MD5) return Digest(md5, in, out);
  if (type == CE_HASH_SHA256) return Digest(sha256, in, out);
  Log().logWarn(kEngineTag, " Unsupported Hash type to getHashStringForType");
  return CE_REFUSED;
}

// The new key applies from the next encrypt or decrypt, as both read the field on each call. It
// does not mark the engine as initialized, and an empty argument keeps the old key.
int CryptEngine::setKey(const std::string& newKey) {
  if (newKey.empty()) {
    Log().logWarn(kEngineTag, "invalid arguments to cryptEngine set key");
    return CE_EMPTY_INPUT;
  }
  key = newKey;
  return CE_SUCCESS;
}

int CryptEngine::getKey(std::string& out) {
  out = key;
  return CE_SUCCESS;
}

// Stores the type as given; the mapping of CE_ENCRYPTION_DEFAULT to AES happens in initialize
// alone.
int CryptEngine::setEncryptionType(CE_EncryptionType type) {
  encryptionType = type;
  return CE_SUCCESS;
}

// Merges seed and user name, jumbles the text, encrypts it, hashes the cipher text and folds the
// digest to 32 bytes. The same seed therefore gives different users different keys. Changing a
// step or the order changes the key, and data encrypted under the earlier one no longer decrypts.
// The seed comes by value, so the cached serial passed by generateKey1 stays untouched.
bool CryptEngine::generateKeyInternal(std::string seed, std::string& out) {
  std::string userName;
  if (!utilGetUserName(userName)) {
    Log().logWarn(kStoreTag, " Failed in getting user name while generating key");
    return false;
  }
  std::string merged;
  mergeArrays(seed, userName, merged);
  std::string plainText;
  utilGetStringFromNativeString(merged.c_str(), plainText);
  jumbleStr(plainText);

  // A local cipher object keeps the derivation apart from the crypt member.
  SpaceCrypto::Crypt<CryptoPP::Rijndael> derivation;
  derivation.setPlainString(plainText);
  if (derivation.isError()) {
    Log().logWarn(kEngineTag, "While encrypting ...failed to set plain string  error: %s",
                  derivation.getError().c_str());
    return false;
  }
  // jumbleStr works in place, so it is given a copy and the settings keep their text.
  std::string derivationKey = prefstore::GetStoreSettings().derivationText;
  jumbleStr(derivationKey);
  derivation.setKey(derivationKey);
  if (derivation.isError()) {
    Log().logWarn(kEngineTag, "While encrypting ...failed to set key  error: %s",
                  derivation.getError().c_str());
    return false;
  }
  std::string cipherHex = derivation.Encrypt();
  if (derivation.isError()) {
    Log().logWarn(kEngineTag, "Failed to encrypt data  error: %s", derivation.getError().c_str());
    return false;
  }

  std::string digest;
  // The fold below reads up to index 63, so a digest of another length is refused.
  if (getHashStringForType(CE_HASH_SHA256, cipherHex, digest) != CE_SUCCESS || digest.size() != 64)
    return false;
  std::string folded(32, '\0');
  // Character i is combined with character i + 32, so 0 pairs with 32 and 31 with 63. For example,
  // '3' (0x33) and '5' (0x35) give 0x06, and two equal characters give a NUL, so the key must be
  // handled by its size and not as a C string.
  for (size_t i = 0; i < 32; ++i) folded[i] = static_cast<char>(digest[i] ^ digest[32 + i]);
  jumbleStr(folded);
  out = folded;
  return true;
}

bool CryptEngine::generateKey(std::string& out) {
  std::string seed;
  utilGetNativeStringFromInt(prefstore::GetStoreSettings().defaultSeed, seed);
  return generateKeyInternal(seed, out);
}

bool CryptEngine::generateKey1(std::string& out) {
  if (!GenerateHDSerialList()) return false;
  // The last serial in the list is the seed, so a list that ends in another disk gives another
  // key.
  return generateKeyInternal(_hddSerialNumList.back(), out);
}

bool CryptEngine::generateKey2(std::string& out) {
  // Only the first 32 characters become the seed; the last byte of the buffer is left out.
  char signature[33];
  if (!GenerateMachineSignature(signature)) {
    Log().logWarn(kStoreTag, "Failed in getting GenerateMachineSignature");
    return false;
  }
  std::string seed;
  if (!utilGetNativeStringFromString(std::string(signature, 32), seed)) {
    Log().logWarn(kStoreTag, "Unable to convert request code string to NativeString!");
    return false;
  }
  return generateKeyInternal(seed, out);
}

bool CryptEngine::GenerateHDSerialList() {
  // The disks are queried only while the list is empty, so later calls reuse the first result for
  // the life of the process. Nothing here locks the shared list; callers must serialise, as key
  // derivation under m_keysLock does.
  if (_hddSerialNumList.empty() && !utilGetHardDiskSerialNumber(_hddSerialNumList, false)) {
    Log().logWarn(kStoreTag, "Failed in key1 generation");
    return false;
  }
  return true;
}
