/*
 * Checks the in-place replacement of plain text, including NUL bytes. The scan goes on behind each
 * replacement: in "aaa", "aa" is found at 0 and becomes "b", the search resumes at 2, and the
 * single "a" left there stays, giving "ba".
 */
#include <gtest/gtest.h>

#include <string>

#include "utils/strings/StringUtils.h"

namespace {

struct ReplaceCase {
  const char* text;
  const char* search;
  const char* replacement;
  const char* expected;
};

const ReplaceCase kReplaceCases[] = {
    {"1.2.3", ".", "", "123"},  {"aa", "a", "aa", "aaaa"},  // brought-in text is not searched again
    {"abc", "x", "y", "abc"},   {"abab", "ab", "ba", "baba"},
    {"aaa", "aa", "b", "ba"},  // occurrences do not overlap
    {"50%", "%", "%%", "50%%"}, {"", "a", "b", ""},
    {"abc", "", "x", "abc"},  // an empty search text changes nothing
};

TEST(StringUtilsReplace, ReplacesEveryOccurrenceFromTheLeft) {
  for (const ReplaceCase& c : kReplaceCases) {
    std::string text = c.text;
    StringUtils::Replace(text, c.search, c.replacement);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.search << " / " << c.replacement;
  }
}

TEST(StringUtilsReplace, KeepsNulBytes) {
  std::string text("a\0b\0c", 5);
  // The search text needs its length spelled out, as "\0" alone would convert to an empty string,
  // which replaces nothing.
  StringUtils::Replace(text, std::string("\0", 1), "-");
  EXPECT_EQ(text, "a-b-c");
}

}  // namespace
