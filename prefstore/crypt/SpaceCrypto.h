#pragma once
// SpaceCrypto: the wrappers through which the crypt engine drives Crypto++.
//
// Crypt<Cipher> encrypts and decrypts with a block cipher in CBC mode with
// PKCS #7 padding under the store's fixed initialisation vector (StoreSettings);
// Hash<HashFunction> digests a text. Both hold texts and flags between the
// steps of one operation: reset (or construct), set the inputs, then call
// Encrypt or Decrypt. A refused input sets the error flag and an error text,
// and every later step then answers that text. No Crypto++ exception leaves a
// wrapper: it sets the error flag with the exception's message as error text
// (only allocation failures propagate).
//
// Texts are byte strings: keys and plain texts may hold NUL bytes. Output and
// input of the cipher text are uppercase hex (HexCodec.h) or raw bytes, as the
// raw-output and raw-input flags say. Crypto++ wipes its key schedules when a
// wrapper is destroyed.
//
// Decrypt keys its cipher for the one text, or reuses the keyed cipher of the
// Decryptions it was given (below); it sets the vector afresh for every text,
// and the padding is checked as Crypto++'s filters check it.
//
// The instantiations are Crypt<CryptoPP::Rijndael>, Decryptions<CryptoPP::Rijndael>,
// Hash<CryptoPP::SHA256> and Hash<CryptoPP::Weak1::MD5>. One object is used by
// one thread at a time.

#include <memory>
#include <string>

namespace CryptoPP {
class Rijndael;
class SHA256;
namespace Weak1 {
class MD5;
}  // namespace Weak1
}  // namespace CryptoPP

namespace SpaceCrypto {

template <class Cipher>
class Crypt;

// The keyed decryptions that a run of Crypt::Decrypt calls shares, one per key
// (a few keys; a further key takes the place of the oldest), so that a key's
// schedule is made once for the run and not for every text. The owner keeps
// it for as long as the run lasts (a store reference, for its life) and hands
// it to each Crypt; the keys and schedules are wiped when it is destroyed or
// an entry is replaced. Used by one thread at a time.
template <class Cipher>
class Decryptions {
 public:
  Decryptions();
  ~Decryptions();
  Decryptions(const Decryptions&) = delete;
  Decryptions& operator=(const Decryptions&) = delete;

 private:
  friend class Crypt<Cipher>;
  struct Kept;

  std::unique_ptr<Kept> kept;
};

template <class Cipher>
class Crypt {
 public:
  // Resets; the mode objects are built when they are first needed.
  Crypt();
  ~Crypt();
  Crypt(const Crypt&) = delete;
  Crypt& operator=(const Crypt&) = delete;

  // Error flag off, the texts empty, the state flags off, hex output
  // (raw output 0) and raw input (raw input 1).
  void reset();

  // An empty text sets the error "No valid Plain String Length".
  void setPlainString(std::string text);
  // A key whose length is 0 or not a multiple of 8 sets the error "No valid
  // Key Length"; a multiple of 8 that the cipher does not take fails later.
  void setKey(std::string key);
  // An empty text sets the error "No valid Encrypted String Length".
  void setEncString(std::string text);

  // The cipher text of the plain text (hex unless raw output is set), or the
  // error text with the error flag set. A second call answers the same text.
  std::string Encrypt();
  // The plain text of the cipher text (raw bytes when raw output is set, else
  // hex); with raw input 0 the cipher text is read as hex first. A wrong key
  // or a damaged text sets the error flag and answers the error text.
  std::string Decrypt();

  // Later calls of Decrypt reuse the keyed ciphers of `decryptions` (null:
  // none), which must outlive them. reset does not change it.
  void keepDecryptionsIn(Decryptions<Cipher>* kept) { decryptions = kept; }

  // 0 = results as uppercase hex text; otherwise raw bytes.
  void setRawOutput(int raw) { rawOutput = raw; }
  // Non-zero = inputs are raw bytes; 0 = inputs are hex text.
  void setRawInput(int raw) { rawInput = raw; }
  bool isError() const { return error; }
  const std::string& getError() const { return errorText; }

 private:
  struct Modes;

  bool fail(const std::string& text);

  bool error = false;
  std::string key;
  std::string plainText;
  std::string cipherText;
  std::string vector;
  std::string errorText;
  std::unique_ptr<Modes> modes;
  Decryptions<Cipher>* decryptions = nullptr;
  bool decrypted = false;
  bool encrypted = false;
  bool vectorSet = false;
  int rawOutput = 0;
  int rawInput = 1;
};

template <class HashFunction>
class Hash {
 public:
  // The texts empty, the flags clear, the hash restarted, hex output, raw input.
  Hash();
  ~Hash();
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;

  // Clears the error flag, the done flag and the error text, restarts the
  // hash and sets hex output and raw input, for a new digest.
  void reset();

  // The plain text = text; an empty text sets the error "Error during plain
  // text assign" (after "No plain text specified").
  void setPlain(std::string text);
  // Appends a non-empty text to the plain text and feeds it to the hash;
  // nothing while the error flag is set.
  void addStr(std::string text);
  // The digest of everything fed (hex unless raw output is set); "" with the
  // error flag set when an earlier step failed; "You need to set plain text"
  // (error) without a plain text. A second call answers the same digest.
  std::string Encrypt();

  void setRawOutput(int raw) { rawOutput = raw; }
  void setRawInput(int raw) { rawInput = raw; }
  bool isError() const { return error; }
  const std::string& getError() const { return errorText; }

 private:
  struct State;

  // The hash, made at its first use.
  State& state();

  bool error = false;
  std::string plainText;
  std::string digest;
  std::string errorText;
  bool done = false;
  int rawOutput = 0;
  int rawInput = 1;
  std::unique_ptr<State> hash;
};

extern template class Decryptions<CryptoPP::Rijndael>;
extern template class Crypt<CryptoPP::Rijndael>;
extern template class Hash<CryptoPP::SHA256>;
extern template class Hash<CryptoPP::Weak1::MD5>;

}  // namespace SpaceCrypto
