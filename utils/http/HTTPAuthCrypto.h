#pragma once
// The digests and the base64 text that answers to authentication challenges
// are made of. Stateless; any thread.

#include <string>
#include <string_view>

namespace VORBUtils {

enum class AuthDigestAlgorithm { kMD5, kSHA256 };

// The digest of `data` as lower-case hexadecimal digits.
std::string AuthDigestHex(AuthDigestAlgorithm algorithm, std::string_view data);

// `data` in base64 (RFC 4648 section 4, "=" padding, no line breaks).
std::string AuthBase64(std::string_view data);

}  // namespace VORBUtils
