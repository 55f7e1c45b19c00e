#include "prefstore/crypt/SpaceCrypto.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/cryptlib.h>
#include <cryptopp/filters.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/sha.h>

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

}  // namespace

template <class Cipher>
struct Crypt<Cipher>::Modes {
  typename CryptoPP::CBC_Mode<Cipher>::Encryption encryptor;
  typename CryptoPP::CBC_Mode<Cipher>::Decryption decryptor;
};

template <class Cipher>
Crypt<Cipher>::Crypt() : modes(new Modes) {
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
    modes->decryptor.SetKeyWithIV(Bytes(key), key.size(), Bytes(vector), Cipher::BLOCKSIZE);
    plainText = Transform(modes->decryptor, cipherText);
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
Hash<HashFunction>::Hash() : hash(new State) {
  reset();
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
  hash->function.Restart();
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
    hash->function.Update(Bytes(text), text.size());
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
    std::string bytes(hash->function.DigestSize(), '\0');
    hash->function.Final(reinterpret_cast<CryptoPP::byte*>(&bytes[0]));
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

template class Crypt<CryptoPP::Rijndael>;
template class Hash<CryptoPP::SHA256>;
template class Hash<CryptoPP::Weak1::MD5>;

}  // namespace SpaceCrypto
