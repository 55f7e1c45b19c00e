// StringUtils: base64, GUID and URL encodings.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/text/Utf8.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/strings/Base64.h"
#include "utils/strings/StringUtils.h"

namespace {

constexpr const char* kClassName = "StringUtils";
constexpr const char* kInvalidEncodeArguments = "Invalid arguments to utilEncodeDataInBase64.";
constexpr const char* kInvalidDecodeArguments = "Invalid arguments to utilDecodeBase64Data.";

// The characters a URL text keeps as they are.
bool IsUnreserved(unsigned char c) {
  // The zero test comes first because strchr also finds the string's terminator, so a NUL byte
  // would otherwise pass as unreserved.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("-_.!~*'()", c) != nullptr);
}

// Takes hex digits in either case; -1 lies outside the range 0 to 15, so a caller can detect a bad
// digit with a sign test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the text at most `length` bytes long up to its first NUL; false
// when the decoder does not take it whole.
template <typename Bytes>
bool DecodeBounded(const char* text, int length, Bytes& bytes) {
  // The text need not end in a NUL, since the scan stops at length bytes. A negative length would
  // turn into a huge size_t here, so callers must refuse it first.
  const size_t size = strnlen(text, static_cast<size_t>(length));
  bool ok = false;
  Base64Decode(text, text + size, std::back_inserter(bytes), ok);
  return ok;
}

}  // namespace

bool StringUtils::EncodeDataInBase64(const char* data, int length, std::string& out, void* logger) {
  if (data == nullptr || length <= 0) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, kInvalidEncodeArguments);
    return false;
  }
  // The encoded text is appended, so whatever out already holds stays in front of it.
  Base64Encode(data, data + length, std::back_inserter(out));
  return true;
}

bool StringUtils::DecodeBase64Data(const char* text, int length, std::string& out, void* logger) {
  if (text == nullptr || length <= 0) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, kInvalidDecodeArguments);
    return false;
  }
  // Decoding goes into a local string that is swapped in at the end, so a failed decode leaves out
  // untouched and a good one replaces its content.
  std::string bytes;
  if (!DecodeBounded(text, length, bytes)) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, "Failed to decode from base 64.");
    return false;
  }
  out.swap(bytes);
  return true;
}

bool StringUtils::DecodeBase64Data(const char* text, int length, unsigned char** buffer, int& size,
                                   void* logger) {
  if (text == nullptr || length <= 0) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, kInvalidDecodeArguments);
    return false;
  }
  std::vector<unsigned char> bytes;
  if (!DecodeBounded(text, length, bytes)) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, "Failed to decode from base 64.");
    return false;
  }
  // At most three bytes for every four characters of an int-sized text.
  size = static_cast<int>(bytes.size());
  if (buffer != nullptr && !bytes.empty()) {
    *buffer = new unsigned char[bytes.size()];
    std::memcpy(*buffer, bytes.data(), bytes.size());
  }
  return true;
}

bool StringUtils::GUIDToBase64(std::string& text, void* logger) {
  std::string digits = StringFindAndReplace<char>(text, "}", "");
  digits = StringFindAndReplace<char>(digits, "{", "");
  digits = StringFindAndReplace<char>(digits, "-", "");
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const std::string pair = digits.substr(i, 2);
    bytes += static_cast<char>(std::strtol(pair.c_str(), nullptr, 16) & 0xFF);
  }
  std::string encoded;
  // An empty GUID gets the encoder's own line, which goes to the hooks.
  if (!EncodeDataInBase64(bytes.data(), static_cast<int>(bytes.size()), encoded, nullptr)) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, "Failed to convert GUID to Base64");
    return false;
  }
  for (char& c : encoded) {
    if (c == '/')
      c = '_';
    else if (c == '+')
      c = '-';
  }
  encoded.resize(encoded.size() >= 2 ? encoded.size() - 2 : 0);
  text = encoded;
  return true;
}

bool StringUtils::GetURLEncodedString(std::string& text) {
  if (!platform::IsValidUtf8(text)) return false;
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char ch : text) {
    // Plain char may be signed, and a negative value would make the shift below index outside
    // kHex.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      encoded += ch;
    } else {
      // Escaping works byte by byte, so a character of several bytes gives several escapes: the
      // bytes C3 A9 become %C3%A9. A space becomes %20 and a plus sign %2B.
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  text.swap(encoded);
  return true;
}

bool StringUtils::GetURLDecodedString(std::string& text) {
  if (!platform::IsValidUtf8(text)) return false;
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Form-style text writes a space as '+'. A real plus sign must arrive as %2B, which is how
    // GetURLEncodedString writes it.
    if (c == '+') {
      decoded += ' ';
    } else if (c != '%') {
      decoded += c;
    } else {
      // An escape needs two more characters: "%41" passes with i = 0 and size 3, while "%4" fails.
      // The text is still unchanged at this point.
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      decoded += static_cast<char>((high << 4) | low);
      // Steps over the two digits; the loop's own increment then moves past the last of them.
      i += 2;
    }
  }
  // Valid input can still decode to broken UTF-8, as "%FF" does, so the result is checked again
  // before it replaces the text.
  if (!platform::IsValidUtf8(decoded)) return false;
  text.swap(decoded);
  return true;
}
