// StringUtils: find and replace into a copy, splitting and joining, package
// versions, case folding, formatting, quoting, bounded copying and error texts.

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/system/ErrorText.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/strings/StringUtils.h"

namespace {

// Builds changed copies of strings, cuts and joins lists, and fills buffers that the caller owns.
// Case folding goes through FoldRange, package versions are cut with SplitStrings, and quoting
// relies on StringFindAndReplace. No state is kept between calls; apart from the bounded copy,
// which logs why it failed, the methods report through their results alone.
constexpr const char* kClassName = "StringUtils";

// Bytes outside first to last stay as they are, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string FoldRange(const std::string& text, char first, char last, int shift) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= first && c <= last) c = static_cast<char>(c + shift);
  }
  return folded;
}

}  // namespace

// ---- Replacement into a copy ---------------------------------------------

template <>
std::string StringUtils::StringFindAndReplace<char>(const std::string& text,
                                                    const std::string& search,
                                                    const std::string& replacement) {
  // Replace edits its argument in place, so it is given a copy.
  std::string replaced = text;
  Replace(replaced, search, replacement);
  return replaced;
}

// ---- Splitting, joining and package versions ------------------------------

int StringUtils::SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                              const std::string& separator) {
  // The old contents go first, so text must not be an element of pieces.
  pieces.clear();
  if (text.empty()) return 0;
  // An empty separator would be found at start again and again without moving on, and the loop
  // would not end.
  if (separator.empty()) {
    pieces.push_back(text);
    return 1;
  }
  size_t start = 0;
  for (size_t found = text.find(separator); found != std::string::npos;
       found = text.find(separator, start)) {
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.push_back(text.substr(start));
  return static_cast<int>(pieces.size());
}

// Appends to pieces instead of clearing it, and returns how many were added. The first separator
// in list order that leaves text behind it makes the cut, and that rest is then cut again: "a,b;c"
// with "," and ";" gives "a", "b" and "c". Empty text adds one empty piece.
int StringUtils::SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                              const std::vector<std::string>& separators) {
  const size_t before = pieces.size();
  pieces.push_back(text);
  for (bool cutAgain = true; cutAgain;) {
    cutAgain = false;
    const std::string last = pieces.back();
    for (const std::string& separator : separators) {
      if (separator.empty()) continue;
      size_t found = last.find(separator);
      if (found == std::string::npos) continue;
      pieces.back() = last.substr(0, found);
      std::string rest = last.substr(found + separator.size());
      // A separator at the very end is dropped without adding an empty piece, so "a," gives just
      // "a".
      if (rest.empty()) continue;
      pieces.push_back(rest);
      cutAgain = true;
      break;
    }
  }
  return static_cast<int>(pieces.size() - before);
}

std::string StringUtils::CombineStrings(const std::vector<std::string>& parts,
                                        const std::string& separator) {
  std::string combined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) combined += separator;
    combined += parts[i];
  }
  return combined;
}

bool StringUtils::GetPackageVersionFromPackageVersionString(const std::string& text,
                                                            PackageVersion& version) {
  std::vector<std::string> pieces;
  SplitStrings(pieces, text, ".");
  // Pieces past the fourth are ignored, and "1.2" sets two components and leaves the other two as
  // the caller had them.
  for (size_t i = 0; i < pieces.size() && i < 4; ++i) {
    version.components[i] = NativeStringToInt(pieces[i], nullptr);
  }
  return true;
}

// The first differing component decides, compared as a number: 1.10 comes after 1.9.
int StringUtils::ComparePackageVersion(const PackageVersion& a, const PackageVersion& b) {
  for (size_t i = 0; i < 4; ++i) {
    if (a.components[i] < b.components[i]) return -1;
    if (a.components[i] > b.components[i]) return 1;
  }
  return 0;
}

// ---- Case, formatting, quoting and copying --------------------------------

std::string StringUtils::ToLower(const std::string& text) {
  return FoldRange(text, 'A', 'Z', 'a' - 'A');
}

std::string StringUtils::ToUpper(const std::string& text) {
  return FoldRange(text, 'a', 'z', 'A' - 'a');
}

std::string& StringUtils::AppendQuotedString(std::string& list, const std::string& value) {
  if (!list.empty()) list += ",";
  // Doubling each quote keeps it inside the literal: it's becomes 'it''s'.
  list += "'" + StringFindAndReplace<char>(value, "'", "''") + "'";
  return list;
}

bool StringUtils::IsMultiByte(const std::wstring& text) {
  for (wchar_t c : text) {
    if (static_cast<uint32_t>(c) >= 256) return true;
  }
  return false;
}

std::string StringUtils::StdStringFromStringWithFormat(const char* format, ...) {
  if (format == nullptr) return std::string();
  char buffer[4096];
  va_list arguments;
  va_start(arguments, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
#pragma GCC diagnostic pop
  va_end(arguments);
  if (length < 0) return std::string();
  // vsnprintf returns the length the full text needs, not what it stored. For 5000 characters the
  // buffer holds 4095 and the terminator, so the result is cut to 4095.
  return std::string(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

bool StringUtils::StringCopy(char* destination, int destinationSize, const char* source,
                             int sourceLength, void* logger) {
  if (destination == nullptr || source == nullptr) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, "srcPtr or dstPtr is NULL");
    return false;
  }
  if (destinationSize <= 0 || sourceLength == 0) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName, "destination or source length is zero");
    return false;
  }
  const size_t room = static_cast<size_t>(destinationSize);
  // The search for the terminator stops after room bytes, so a longer source is not read further.
  // With room 4, "abc" fits; "abcd" gives length 4, is stored as "abc" with its terminator, and
  // returns false.
  const size_t length = strnlen(source, room);
  const size_t copied = std::min(length, room - 1);
  std::memcpy(destination, source, copied);
  destination[copied] = '\0';
  if (length >= room) {
    VORBUtils::UtilityLog(logger, vorb::WARN, kClassName,
                          "Failed to Copy SrcStr to DestStr, error: destination buffer is small");
    return false;
  }
  return true;
}

std::string StringUtils::GetLastErrorString(int error) {
  // -1 selects errno, which is read before the calls below can change it.
  const int number = error == -1 ? errno : error;
  return "Error " + IntToNativeString(number) + " " + platform::ErrorText(number);
}
