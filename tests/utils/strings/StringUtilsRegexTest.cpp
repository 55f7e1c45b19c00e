#include <gtest/gtest.h>

#include <string>

#include "utils/strings/StringUtils.h"

namespace {

struct MatchCase {
  const char* name;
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

INSTANTIATE_TEST_SUITE_P(
    Table, RegexMatch,
    ::testing::Values(MatchCase{"inside", "b+", "abbbc", true, true},
                      MatchCase{"ignoringCase", "B", "abc", false, true},
                      MatchCase{"caseSensitive", "B", "abc", true, false},
                      MatchCase{"anchoredAtStart", "^bc", "abc", true, false},
                      MatchCase{"anchoredAtEnd", "\\d{2}$", "x12", true, true},
                      MatchCase{"inlineIgnoreCase", "(?i)B", "abc", true, true},
                      MatchCase{"unbalancedParenthesis", "(", "(", true, false},
                      MatchCase{"badRepeatRange", "a{2,1}", "aa", true, false},
                      MatchCase{"emptyPatternAndText", "", "", true, true}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

struct ReplaceCase {
  const char* name;
  const char* pattern;
  const char* text;
  const char* format;
  bool caseSensitive;
  const char* expected;
};

class RegexReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplace, ReplacesEveryMatchAsTheFormatSays) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(StringUtils::ReplaceRegularExpression(c.pattern, c.text, c.format, c.caseSensitive),
            c.expected)
      << "/" << c.pattern << "/ on '" << c.text << "' with '" << c.format << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegexReplace,
    ::testing::Values(ReplaceCase{"everyMatch", "[0-9]", "a1b2", "#", true, "a#b#"},
                      ReplaceCase{"groups", "(\\w+)@(\\w+)", "me@host, you@there", "$2:$1", true,
                                  "host:me, there:you"},
                      ReplaceCase{"wholeMatch", "o", "foo", "[$&]", true, "f[o][o]"},
                      ReplaceCase{"ignoringCase", "A", "aAa", "-", false, "---"},
                      ReplaceCase{"caseSensitive", "A", "aAa", "-", true, "a-a"},
                      ReplaceCase{"noMatch", "z", "abc", "-", true, "abc"},
                      ReplaceCase{"unbalancedParenthesis", "(", "a(b", "-", true, ""},
                      ReplaceCase{"unbalancedBracket", "[", "a[b", "-", false, ""}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

}  // namespace
