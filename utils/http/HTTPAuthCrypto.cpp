// The HTTP client's one file that includes Crypto++.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "utils/http/HTTPAuthCrypto.h"

#include <cryptopp/md5.h>
#include <cryptopp/sha.h>

namespace VORBUtils {
namespace {

template <typename Hash>
std::string HexOf(std::string_view data) {
  Hash hash;
  CryptoPP::byte digest[Hash::DIGESTSIZE];
  // Hashes the whole input in one call, by pointer and length, so zero bytes in the data count
  // like others.
  hash.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(data.data()), data.size());
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(sizeof digest * 2);
  // The high four bits come first, so the byte 0x3F becomes "3f"; MD5 gives 32 digits and SHA-256
  // gives 64.
  for (CryptoPP::byte b : digest) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

}  // namespace

// Any value other than kMD5 selects SHA-256.
std::string AuthDigestHex(AuthDigestAlgorithm algorithm, std::string_view data) {
  return algorithm == AuthDigestAlgorithm::kMD5 ? HexOf<CryptoPP::Weak::MD5>(data)
                                                : HexOf<CryptoPP::SHA256>(data);
}

}  // namespace VORBUtils
