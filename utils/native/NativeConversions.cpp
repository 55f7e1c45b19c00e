/*
 * Copies text and formats integers into the caller's string, turning null text into an empty one.
 */
#include "utils/native/NativeConversions.h"

#include <cstdio>

#include "platform/text/UnicodeNormalization.h"

bool utilGetStringFromNativeString(const char* text, std::string& out) {
  out = text != nullptr ? text : "";
  return true;
}

bool utilGetNativeStringFromString(const std::string& in, std::string& out) {
  out = in;
  return true;
}

bool utilGetNativeStringFromArray(const char* text, std::string& out) {
  return utilGetStringFromNativeString(text, out);
}

bool utilGetNFCNativeStringFromArray(const char* text, std::string& out) {
  std::string bytes = text != nullptr ? text : "";
  // ToNFC gives no value for invalid UTF-8, and the original bytes are then used. For valid text,
  // "e" followed by U+0301 (3 bytes) becomes U+00E9 (2 bytes).
  out = platform::ToNFC(bytes).value_or(bytes);
  return true;
}

bool utilGetNativeStringFromInt(int value, std::string& out) {
  // The longest 32-bit value, -2147483648, takes 11 characters and a NUL, so 16 bytes hold it and
  // `length` is the count really written.
  char text[16];
  int length = std::snprintf(text, sizeof text, "%d", value);
  out.assign(text, static_cast<size_t>(length));
  return true;
}

// std::to_string is specified as "%ld" and "%lld" for these types.
bool utilGetNativeStringFromLong(long value, std::string& out) {
  out = std::to_string(value);
  return true;
}

bool utilGetStringFromLongLong(long long value, std::string& out) {
  out = std::to_string(value);
  return true;
}
