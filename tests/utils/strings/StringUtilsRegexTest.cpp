/*
 * Runs regular expression search and replacement through two tables of parameters, each row
 * becoming a test of its own. Besides ordinary matches, the rows fix what happens with malformed
 * patterns: they raise no error but give a plain result, false for a search and an empty text for
 * a replacement.
 */
#include <string>

#include <gtest/gtest.h>

#include "utils/strings/StringUtils.h"

namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  bool caseSensitive;
  bool matches;
};

// Adds nothing to the base class; it ties the row type to the suite name that the tests and the
// table share.
class RegexMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RegexMatch, SearchesAnywhereInTheText) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(StringUtils::MatchRegularExpression(c.pattern, c.text, c.caseSensitive), c.matches)
      << "/" << c.pattern << "/ on '" << c.text << "'" << (c.caseSensitive ? "" : " ignoring case");
}

// "B" finds the "b" of "abc" if case is ignored, and "(?i)" in the pattern does the same although
// the flag asks for case to count. The unclosed "(" and the reversed range "{2,1}" are malformed
// and count as no match; an empty pattern matches an empty text.
INSTANTIATE_TEST_SUITE_P(Table, RegexMatch,
                         ::testing::Values(MatchCase{"b+", "abbbc", true, true}, MatchCase{"B", "abc", false, true},
                                           MatchCase{"B", "abc", true, false}, MatchCase{"^bc", "abc", true, false},
                                           MatchCase{"\\d{2}$", "x12", true, true},
                                           MatchCase{"(?i)B", "abc", true, true},
                                           MatchCase{"(", "(", true, false}, MatchCase{"a{2,1}", "aa", true, false},
                                           MatchCase{"", "", true, true}));

struct ReplaceCase {
  const char* pattern;
  const char* text;
  const char* format;
  bool caseSensitive;
  const char* expected;
};

class RegexReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplace, ReplacesEveryMatchAsTheFormatSays) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(StringUtils::ReplaceRegularExpression(c.pattern, c.text, c.format, c.caseSensitive), c.expected)
      << "/" << c.pattern << "/ on '" << c.text << "' with '" << c.format << "'";
}

// "$2:$1" swaps the groups, so "me@host" becomes "host:me", and "$&" stands for the whole match. A
// pattern that matches nothing returns the text unchanged, while a malformed one returns "", so a
// caller can tell the two apart unless the text is empty.
INSTANTIATE_TEST_SUITE_P(Table, RegexReplace,
                         ::testing::Values(ReplaceCase{"[0-9]", "a1b2", "#", true, "a#b#"},
                                           ReplaceCase{"(\\w+)@(\\w+)", "me@host, you@there", "$2:$1", true,
                                                       "host:me, there:you"},
                                           ReplaceCase{"o", "foo", "[$&]", true, "f[o][o]"},
                                           ReplaceCase{"A", "aAa", "-", false, "---"},
                                           ReplaceCase{"A", "aAa", "-", true, "a-a"},
                                           ReplaceCase{"z", "abc", "-", true, "abc"},
                                           ReplaceCase{"(", "a(b", "-", true, ""},
                                           ReplaceCase{"[", "a[b", "-", false, ""}));

}  // namespace
