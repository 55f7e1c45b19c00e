// StringUtils: regular-expression search and replace, the one wrapper of
// Boost.Regex.

#include <boost/regex.hpp>

#include "utils/strings/StringUtils.h"

namespace {

// Runs Perl-syntax searches and replacements on UTF-8 copies of the arguments. Both public methods
// convert their inputs first, have Expression compile the pattern anew on each call, and turn an
// exception into a plain failure result instead of passing it on. The replacement also converts
// its result back.
boost::regex Expression(const std::string& pattern, bool caseSensitive) {
  boost::regex::flag_type flags = boost::regex::perl;
  if (!caseSensitive) flags |= boost::regex::icase;
  return boost::regex(pattern, flags);
}

}  // namespace

bool StringUtils::MatchRegularExpression(const std::string& pattern, const std::string& text,
                                         bool caseSensitive) {
  try {
    const std::string utf8Pattern = NativeToUTF8(pattern, nullptr);
    const std::string utf8Text = NativeToUTF8(text, nullptr);
    // A match anywhere in the text is enough: "b+" is found in "abbc".
    return boost::regex_search(utf8Text, Expression(utf8Pattern, caseSensitive));
  } catch (...) {
    // Boost.Regex throws on a malformed pattern, so such a pattern reads as no match.
    return false;
  }
}

std::string StringUtils::ReplaceRegularExpression(const std::string& pattern,
                                                  const std::string& text,
                                                  const std::string& format, bool caseSensitive) {
  try {
    const std::string utf8Pattern = NativeToUTF8(pattern, nullptr);
    const std::string utf8Text = NativeToUTF8(text, nullptr);
    const std::string utf8Format = NativeToUTF8(format, nullptr);
    return UTF8ToNative(
        boost::regex_replace(utf8Text, Expression(utf8Pattern, caseSensitive), utf8Format),
        nullptr);
  } catch (...) {
    return std::string();
  }
}
