#pragma once
// The digests that Digest answers to authentication challenges are made of.
// Stateless; any thread.

#include <string>
#include <string_view>

namespace VORBUtils {

enum class AuthDigestAlgorithm { kMD5, kSHA256 };

// The digest of `data` as lower-case hexadecimal digits.
std::string AuthDigestHex(AuthDigestAlgorithm algorithm, std::string_view data);

}  // namespace VORBUtils
