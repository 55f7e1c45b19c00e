#include "utils/strings/StringUtils.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/text/UnicodeNormalization.h"
#include "platform/uuid/UUID.h"

namespace {

// As atoll, with values beyond 64 bits saturated.
int64_t ReadDecimal(const std::string& text) {
  // strtoll does the clamping, where atoll leaves overflow undefined. The range checks of the
  // callers rely on that.
  return static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// Only the very first characters count: " 0x10" and "-0x10" have no prefix, so they are read as
// decimal and give 0.
bool HasHexPrefix(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The hexadecimal digits after a "0x" prefix, up to the first other character;
// more than 64 bits of them saturate.
uint64_t ReadHexAfterPrefix(const std::string& text) {
  // Reading starts at index 2 without a check, so callers test HasHexPrefix first. "0x" alone
  // gives 0.
  uint64_t value = 0;
  for (size_t i = 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    // A larger value has one of its top four bits set, and the next multiplication would push it
    // out. Sixteen F digits still fit; a seventeenth digit saturates.
    if (value > (UINT64_MAX >> 4)) return UINT64_MAX;
    // After tolower a digit is '0' to '9' or 'a' to 'f', so one comparison tells them apart:
    // "0x1F" gives 1 * 16 + 15 = 31.
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return value;
}

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  // The first call only measures and the second writes. For -42 the length is 3 and the buffer 4
  // bytes, the last for the NUL that the returned string leaves out. A negative length, snprintf's
  // error answer, gives an empty text.
  int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::snprintf(buffer.data(), buffer.size(), format, args...);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

bool StringUtils::NativeToUTF8(const char* text, std::string& out, void*) {
  // A C text ends at its first NUL, while the std::string overloads also copy NULs inside the
  // text.
  out = text != nullptr ? text : "";
  return true;
}

bool StringUtils::NativeToUTF8(const std::string& text, std::string& out, void*) {
  out = text;
  return true;
}

std::string StringUtils::NativeToUTF8(const std::string& text, void*) { return text; }

// Native text is UTF-8 here: both directions are the same copy.
bool StringUtils::UTF8ToNative(const char* text, std::string& out, void* logger) {
  return NativeToUTF8(text, out, logger);
}

bool StringUtils::UTF8ToNative(const std::string& text, std::string& out, void* logger) {
  return NativeToUTF8(text, out, logger);
}

std::string StringUtils::UTF8ToNative(const std::string& text, void* logger) {
  return NativeToUTF8(text, logger);
}

bool StringUtils::UTF8ToNFCNative(const char* text, std::string& out, void* logger) {
  return UTF8ToNFCNative(std::string(text != nullptr ? text : ""), out, logger);
}

bool StringUtils::UTF8ToNFCNative(const std::string& text, std::string& out, void*) {
  auto normalized = platform::ToNFC(text);
  if (!normalized) return false;
  out = std::move(*normalized);
  return true;
}

int StringUtils::UTF8ToInt(const std::string& text, void*) {
  // The value is read in 64 bits so that the limits can be tested before narrowing: "3000000000"
  // gives INT_MAX, where a bare cast would give a negative number.
  int64_t value = ReadDecimal(text);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int StringUtils::NativeStringToInt(const std::string& text, void* logger) {
  return UTF8ToInt(text, logger);
}

int64_t StringUtils::UTF8ToLong(const std::string& text, void*) { return ReadDecimal(text); }

int64_t StringUtils::NativeStringToLong(const std::string& text, void*) {
  if (text.empty()) return 0;
  if (HasHexPrefix(text)) {
    uint64_t value = ReadHexAfterPrefix(text);
    // Hexadecimal text is read unsigned, so this limit is needed: a bare cast would turn
    // 0xFFFFFFFFFFFFFFFF into -1.
    return value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(value);
  }
  return ReadDecimal(text);
}

bool StringUtils::IntToNativeString(int value, std::string& out, void*) {
  out = Printf("%d", value);
  return true;
}

std::string StringUtils::IntToNativeString(int value) { return Printf("%d", value); }

std::string StringUtils::IntToUTF8(int value) { return Printf("%d", value); }

std::string StringUtils::LongToUTF8(long value) { return Printf("%ld", value); }

bool StringUtils::LongToNativeString(int64_t value, std::string& out) {
  // The cast matches "%lld" on platforms where int64_t is a long.
  out = Printf("%lld", static_cast<long long>(value));
  return true;
}

bool StringUtils::DoubleToNativeString(double value, std::string& out) {
  // Measuring first matters here, as "%f" writes up to 309 digits before the point for the largest
  // doubles.
  out = Printf("%f", value);
  return true;
}

bool StringUtils::PtrToNativeStr(const void* pointer, std::string& out, void*) {
  // The prefix is written by hand because the output of "%p" varies between C libraries;
  // NativeStrToPtr needs it to read the address back as hexadecimal.
  out = Printf("0x%" PRIxPTR, reinterpret_cast<uintptr_t>(pointer));
  return true;
}

void* StringUtils::NativeStrToPtr(const std::string& text, void*) {
  uint64_t address =
      HasHexPrefix(text) ? ReadHexAfterPrefix(text) : static_cast<uint64_t>(ReadDecimal(text));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

bool StringUtils::GUIDString(std::string& out) {
  out = platform::NewUUIDText();
  return true;
}

std::string StringUtils::Trim(const std::string& text, const std::string& characters) {
  if (characters.empty()) return text;
  size_t first = text.find_first_not_of(characters);
  // Past this return at least one character stays, so the search from the end must find one.
  // Trimming "-" from "--a-b--" gives first 2 and last 4, hence the three characters "a-b".
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}
