#include "prefstore/crypt/SpaceCrypto.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/cryptlib.h>
#include <cryptopp/filters.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cstring>

#include "prefstore/crypt/HexCodec.h"
#include "prefstore/crypt/StoreSettings.h"

namespace SpaceCrypto {
namespace {

const CryptoPP::byte* Bytes(const std::string& text) {
  return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

std::string ToHex(const std::string& bytes) {
  std::string hex(2 * bytes.size() + 1, '\0');
  utilCharStr2HexStr(Bytes(bytes), &hex[0], static_cast<int>(bytes.size()));
  hex.resize(2 * bytes.size());
  return hex;
}

// The bytes of the first size / 2 digit pairs of `hex` (an odd last
// character is ignored).
std::string FromHex(const std::string& hex) {
  std::string bytes(hex.size() / 2, '\0');
  utilHexStr2CharStr(hex.data(), reinterpret_cast<unsigned char*>(&bytes[0]),
                     static_cast<int>(bytes.size()));
  return bytes;
}

// Pumps all of `input` through `mode` with the default (PKCS #7) padding.
std::string Transform(CryptoPP::StreamTransformation& mode, const std::string& input) {
  std::string output;
  CryptoPP::StringSource source(input, true,
                                new CryptoPP::StreamTransformationFilter(
                                    mode, new CryptoPP::StringSinkTemplate<std::string>(output)));
  return output;
}

// The plain text of whole CBC blocks with their PKCS #7 padding taken off,
// checked as Crypto++'s StreamTransformationFilter checks it and refused with
// its texts: a length that is not a positive multiple of the block, a last
// byte outside 1 to the block size, or padding bytes that differ from it.
template <class Decryption>
std::string Unpadded(Decryption& mode, const std::string& cipherText) {
  const size_t block = mode.MandatoryBlockSize();
  if (cipherText.empty() || cipherText.size() % block != 0)
    throw CryptoPP::InvalidCiphertext(
        "StreamTransformationFilter: ciphertext length is not a multiple of block size");
  std::string plain(cipherText.size(), '\0');
  CryptoPP::byte* out = reinterpret_cast<CryptoPP::byte*>(&plain[0]);
  mode.ProcessData(out, Bytes(cipherText), cipherText.size());
  const size_t size = plain.size();
  const CryptoPP::byte pad = out[size - 1];
  if (pad < 1 || pad > block || std::find_if(out + size - pad, out + size, [pad](CryptoPP::byte b) {
                                  return b != pad;
                                }) != out + size) {
    CryptoPP::SecureWipeBuffer(out, size);
    throw CryptoPP::InvalidCiphertext(
        "StreamTransformationFilter: invalid PKCS #7 block padding found");
  }
  plain.resize(size - pad);
  return plain;
}

}  // namespace

template <class Cipher>
struct Decryptions<Cipher>::Kept {
  using Decryption = typename CryptoPP::CBC_Mode<Cipher>::Decryption;

  // The decryption keyed with `key`, its vector set afresh to the first
  // block of `vector`. Throws what Crypto++ throws for a key it refuses.
  Decryption& For(const std::string& key, const std::string& vector) {
    for (Entry& entry : entries) {
      if (entry.mode && entry.key.size() == key.size() &&
          std::memcmp(entry.key.data(), key.data(), key.size()) == 0) {
        entry.mode->Resynchronize(Bytes(vector), Cipher::BLOCKSIZE);
        return *entry.mode;
      }
    }
    auto mode = std::make_unique<Decryption>();
    mode->SetKeyWithIV(Bytes(key), key.size(), Bytes(vector), Cipher::BLOCKSIZE);
    Entry& entry = entries[next];
    next = (next + 1) % kKept;
    entry.key.Assign(Bytes(key), key.size());
    entry.mode = std::move(mode);
    return *entry.mode;
  }

  static constexpr size_t kKept = 4;
  struct Entry {
    CryptoPP::SecByteBlock key;  // wiped when it is replaced or the owner goes
    std::unique_ptr<Decryption> mode;
  };
  Entry entries[kKept];
  size_t next = 0;
};

template <class Cipher>
Decryptions<Cipher>::Decryptions() : kept(new Kept) {}

template <class Cipher>
Decryptions<Cipher>::~Decryptions() = default;

template <class Cipher>
struct Crypt<Cipher>::Modes {
  typename CryptoPP::CBC_Mode<Cipher>::Encryption encryptor;
};

template <class Cipher>
Crypt<Cipher>::Crypt() {
  reset();
}

template <class Cipher>
Crypt<Cipher>::~Crypt() = default;

template <class Cipher>
void Crypt<Cipher>::reset() {
  error = false;
  key.clear();
  plainText.clear();
  cipherText.clear();
  vector.clear();
  errorText.clear();
  decrypted = false;
  encrypted = false;
  vectorSet = false;
  rawOutput = 0;
  rawInput = 1;
}

template <class Cipher>
bool Crypt<Cipher>::fail(const std::string& text) {
  error = true;
  errorText = text;
  return false;
}

template <class Cipher>
void Crypt<Cipher>::setPlainString(std::string text) {
  if (text.empty()) fail("No valid Plain String Length");
  if (!error) plainText = std::move(text);
}

template <class Cipher>
void Crypt<Cipher>::setKey(std::string newKey) {
  if (newKey.empty() || newKey.size() % 8 != 0) fail("No valid Key Length");
  if (!error) key = std::move(newKey);
}

template <class Cipher>
void Crypt<Cipher>::setEncString(std::string text) {
  if (text.empty()) fail("No valid Encrypted String Length");
  if (!error) cipherText = std::move(text);
}

template <class Cipher>
std::string Crypt<Cipher>::Encrypt() {
  if (error) return errorText;
  if (key.empty() || plainText.empty()) {
    fail("You need to set key and/or plain text");
    return errorText;
  }
  if (encrypted) return cipherText;
  if (rawInput == 0) plainText = FromHex(plainText);
  if (!vectorSet) vector = prefstore::GetStoreSettings().initialisationVector;
  try {
    if (!modes) modes.reset(new Modes);
    modes->encryptor.SetKeyWithIV(Bytes(key), key.size(), Bytes(vector), vector.size());
    cipherText = Transform(modes->encryptor, plainText);
    if (rawOutput == 0) cipherText = ToHex(cipherText);
  } catch (const CryptoPP::Exception& e) {
    fail(e.what());
    return errorText;
  }
  encrypted = true;
  return cipherText;
}

template <class Cipher>
std::string Crypt<Cipher>::Decrypt() {
  if (error) return errorText;
  if (key.empty() || cipherText.empty()) {
    fail("You need to set key and/or plain text");
    return errorText;
  }
  if (decrypted || encrypted) return plainText;
  if (rawInput == 0) cipherText = FromHex(cipherText);
  if (!vectorSet) vector = prefstore::GetStoreSettings().initialisationVector;
  try {
    if (decryptions != nullptr) {
      plainText = Unpadded(decryptions->kept->For(key, vector), cipherText);
    } else {
      typename CryptoPP::CBC_Mode<Cipher>::Decryption once;
      once.SetKeyWithIV(Bytes(key), key.size(), Bytes(vector), Cipher::BLOCKSIZE);
      plainText = Unpadded(once, cipherText);
    }
    if (rawOutput == 0) plainText = ToHex(plainText);
  } catch (const CryptoPP::Exception& e) {
    plainText.clear();
    fail(e.what());
    return errorText;
  }
  return plainText;
}

template <class HashFunction>
struct Hash<HashFunction>::State {
  HashFunction function;
};

template <class HashFunction>
Hash<HashFunction>::Hash() {
  reset();
}

template <class HashFunction>
typename Hash<HashFunction>::State& Hash<HashFunction>::state() {
  if (!hash) hash.reset(new State);
  return *hash;
}

template <class HashFunction>
Hash<HashFunction>::~Hash() = default;

template <class HashFunction>
void Hash<HashFunction>::reset() {
  error = false;
  plainText.clear();
  digest.clear();
  errorText.clear();
  done = false;
  rawOutput = 0;
  rawInput = 1;
  if (hash) hash->function.Restart();
}

template <class HashFunction>
void Hash<HashFunction>::setPlain(std::string text) {
  if (text.empty()) {
    error = true;
    errorText = "No plain text specified";
  }
  plainText = std::move(text);
  if (plainText.empty() || error) errorText = "Error during plain text assign";
}

template <class HashFunction>
void Hash<HashFunction>::addStr(std::string text) {
  if (error) return;
  if (text.empty()) return;
  try {
    state().function.Update(Bytes(text), text.size());
    plainText += text;
  } catch (const CryptoPP::Exception& e) {
    error = true;
    errorText = e.what();
  }
}

template <class HashFunction>
std::string Hash<HashFunction>::Encrypt() {
  if (done) return digest;
  if (plainText.empty()) {
    error = true;
    errorText = "You need to set plain text";
    return errorText;
  }
  // The digest covers the bytes addStr fed; raw input 0 only decodes the kept text.
  if (rawInput == 0) plainText = FromHex(plainText);
  if (error) return "";
  try {
    std::string bytes(state().function.DigestSize(), '\0');
    state().function.Final(reinterpret_cast<CryptoPP::byte*>(&bytes[0]));
    digest = rawOutput == 0 ? ToHex(bytes) : bytes;
  } catch (const CryptoPP::Exception& e) {
    error = true;
    errorText = e.what();
    return "";
  }
  if (digest.empty()) {
    error = true;
    return "";
  }
  done = true;
  return digest;
}

template class Decryptions<CryptoPP::Rijndael>;
template class Crypt<CryptoPP::Rijndael>;
template class Hash<CryptoPP::SHA256>;
template class Hash<CryptoPP::Weak1::MD5>;

}  // namespace SpaceCrypto
