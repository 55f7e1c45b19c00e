/*
 * Checks the text helpers of StringUtils against literal results, mostly through tables whose rows
 * become separately named tests. Output arguments are filled with a marker before the call, so a
 * row shows whether the helper replaced, extended or left them alone. The splitting tests set two
 * overloads side by side that treat earlier contents and empty pieces differently. The bounded
 * copy tests also read the captured log, because a refused copy must give its reason there as well
 * as in the return value.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/utils/UtilityLogCapture.h"
#include "utils/strings/StringUtils.h"

namespace {

using Pieces = std::vector<std::string>;
using Version = StringUtils::PackageVersion;

// --- Splitting -------------------------------------------------------------

struct SplitCase {
  const char* name;
  const char* text;
  const char* separator;
  // The whole vector after the call, since this overload drops what was in it before.
  Pieces expected;
};

class SplitAtOneSeparator : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtOneSeparator, GivesThePartsBetweenSeparators) {
  const SplitCase& c = GetParam();
  // The old element must be gone afterwards. An overload that appended would leave "earlier" in
  // front and fail the comparison below.
  Pieces pieces{"earlier"};
  EXPECT_EQ(StringUtils::SplitStrings(pieces, c.text, std::string(c.separator)),
            static_cast<int>(c.expected.size()));
  EXPECT_EQ(pieces, c.expected) << "'" << c.text << "' at '" << c.separator << "'";
}

// Empty pieces are kept, so "a,,b" gives three parts and "a," gives "a" and "". Empty text is the
// exception and gives no part at all, with a count of 0. An empty separator cuts nothing, so "a,b"
// stays whole. A long separator must match in full: in "a::b:c" the single colon is ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitAtOneSeparator,
    ::testing::Values(SplitCase{"twoParts", "a,b", ",", {"a", "b"}},
                      SplitCase{"separatorAtEnd", "a,", ",", {"a", ""}},
                      SplitCase{"separatorAtStart", ",a", ",", {"", "a"}},
                      SplitCase{"separatorsSideBySide", "a,,b", ",", {"a", "", "b"}},
                      SplitCase{"emptyText", "", ",", {}},
                      SplitCase{"noSeparator", "abc", ",", {"abc"}},
                      SplitCase{"longSeparator", "a::b:c", "::", {"a", "b:c"}},
                      SplitCase{"emptySeparator", "a,b", "", {"a,b"}},
                      SplitCase{"emptyTextAndSeparator", "", "", {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

struct SplitManyCase {
  const char* name;
  const char* text;
  std::vector<std::string> separators;
  // Only the pieces added by the call. The test puts the earlier element in front of them before
  // comparing.
  Pieces appended;
};

class SplitAtSeveralSeparators : public ::testing::TestWithParam<SplitManyCase> {};

// The separators are used in order, and each one cuts just the piece that is last at that moment.
// For "a,b;c" the comma gives "a" and "b;c", then the semicolon cuts "b;c" into "b" and "c". For
// "a;b,c" the comma leaves "c" last, so the semicolon in "a;b" is not seen any more.
TEST_P(SplitAtSeveralSeparators, CutsOnlyTheLastPieceAgain) {
  const SplitManyCase& c = GetParam();
  Pieces pieces{"earlier"};
  // The count returned covers the appended pieces and not the element that was there before.
  EXPECT_EQ(StringUtils::SplitStrings(pieces, c.text, c.separators),
            static_cast<int>(c.appended.size()));
  Pieces expected{"earlier"};
  expected.insert(expected.end(), c.appended.begin(), c.appended.end());
  EXPECT_EQ(pieces, expected) << "'" << c.text << "'";
}

// An empty rest is not stored: "a," adds just "a". Empty text still adds one empty piece here,
// whereas the single-separator overload adds none. With no separators the text is added whole, and
// an empty separator is passed over so that the next one still works.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitAtSeveralSeparators,
    ::testing::Values(SplitManyCase{"eachInTurn", "a,b;c", {",", ";"}, {"a", "b", "c"}},
                      SplitManyCase{"laterSeparatorFirst", "a;b,c", {",", ";"}, {"a;b", "c"}},
                      SplitManyCase{"separatorAtEnd", "a,", {",", ";"}, {"a"}},
                      // An empty rest lets the next separator cut the same text.
                      SplitManyCase{"emptyRestCutAgain", "x;y,", {",", ";"}, {"x", "y"}},
                      SplitManyCase{"noSeparators", "a,b", {}, {"a,b"}},
                      SplitManyCase{"emptySeparatorSkipped", "a,b", {"", ","}, {"a", "b"}},
                      SplitManyCase{"emptyText", "", {","}, {""}}),
    [](const ::testing::TestParamInfo<SplitManyCase>& info) {
      return std::string(info.param.name);
    });

// An empty item keeps its place, so "a", "" and "c" give two separators in a row. A list of one
// gets no separator, and an empty list gives empty text.
TEST(StringUtilsCombine, JoinsNeighboursWithTheSeparator) {
  EXPECT_EQ(StringUtils::CombineStrings({}, ", "), "");
  EXPECT_EQ(StringUtils::CombineStrings({"x"}, ", "), "x");
  EXPECT_EQ(StringUtils::CombineStrings({"a", "", "c"}, ", "), "a, , c");
}

// --- Package versions ------------------------------------------------------

struct VersionCase {
  const char* text;
  // What the version holds before the call. It shows which components the text left untouched.
  Version before;
  Version expected;
};

class PackageVersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(PackageVersionText, FillsOnlyTheComponentsItSupplies) {
  const VersionCase& c = GetParam();
  Version version = c.before;
  EXPECT_TRUE(StringUtils::GetPackageVersionFromPackageVersionString(c.text, version));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(version.components[i], c.expected.components[i]) << c.text << " #" << i;
}

INSTANTIATE_TEST_SUITE_P(Table, PackageVersionText,
                         ::testing::Values(VersionCase{"9.0.1.57", {}, {{9, 0, 1, 57}}},
                                           VersionCase{"10.2", {{1, 1, 1, 1}}, {{10, 2, 1, 1}}},
                                           VersionCase{"1.2.3.4.5", {}, {{1, 2, 3, 4}}},
                                           VersionCase{"1..3", {{7, 7, 7, 7}}, {{1, 0, 3, 7}}},
                                           VersionCase{"x.y", {{7, 7, 7, 7}}, {{0, 0, 7, 7}}},
                                           VersionCase{"", {{7, 7, 7, 7}}, {{7, 7, 7, 7}}},
                                           VersionCase{"-1. 5.3rc", {}, {{-1, 5, 3, 0}}}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           // The prefix keeps the test name from being empty for the row with
                           // empty text, which GoogleTest would reject.
                           return "text_" + vorbtest::CaseName(info.param.text);
                         });

// The first differing component decides, and the result is exactly -1, 0 or 1. Comparing as text
// would put "10" before "9", which the first two rows rule out. The last row needs a signed
// comparison, because -1 must come before 0.
TEST(StringUtilsPackageVersion, ComparesNumericallyComponentByComponent) {
  struct Case {
    Version a, b;
    int expected;
  };
  for (const Case& c :
       {Case{{{10, 0, 0, 0}}, {{9, 9, 0, 0}}, 1}, Case{{{9, 9, 0, 0}}, {{10, 0, 0, 0}}, -1},
        Case{{{9, 0, 1, 57}}, {{9, 0, 1, 57}}, 0}, Case{{{9, 0, 1, 56}}, {{9, 0, 1, 57}}, -1},
        Case{{{-1, 0, 0, 0}}, {{0, 0, 0, 0}}, -1}}) {
    EXPECT_EQ(StringUtils::ComparePackageVersion(c.a, c.b), c.expected)
        << c.a.components[0] << "." << c.a.components[1] << " vs " << c.b.components[0] << "."
        << c.b.components[1];
  }
}

// --- Case, wide texts, formatting --------------------------------------------

TEST(StringUtilsCase, FoldsAsciiLettersOnly) {
  // The four signs at the end are the ASCII neighbours of the letter ranges: "@" and "[" surround
  // A to Z, "`" and "{" surround a to z. A range that is off by one would change them. The two
  // UTF-8 letters before them must keep their bytes.
  const std::string text = "AbZ-az \xC3\x9C\xC3\xBC@[`{";
  EXPECT_EQ(StringUtils::ToLower(text), "abz-az \xC3\x9C\xC3\xBC@[`{");
  EXPECT_EQ(StringUtils::ToUpper(text), "ABZ-AZ \xC3\x9C\xC3\xBC@[`{");
}

TEST(StringUtilsWide, IsMultiByteFromCode256) {
  EXPECT_FALSE(StringUtils::IsMultiByte(L""));
  EXPECT_FALSE(StringUtils::IsMultiByte(std::wstring{L'a', static_cast<wchar_t>(255)}));
  EXPECT_TRUE(StringUtils::IsMultiByte(std::wstring{L'a', static_cast<wchar_t>(300)}));
  // Where wchar_t is signed this value is negative, and a signed comparison with 256 would call it
  // a single-byte character.
  EXPECT_TRUE(StringUtils::IsMultiByte(std::wstring{static_cast<wchar_t>(-1)}))
      << "read as unsigned";
}

TEST(StringUtilsFormat, PrintsAndCutsAt4095Bytes) {
  EXPECT_EQ(StringUtils::StdStringFromStringWithFormat("%d-%s", 42, "x"), "42-x");
  // With the "!" the full output would be 5001 bytes. The result is its first 4095, so the text is
  // cut and not refused.
  const std::string expansion(5000, 'q');
  const std::string printed = StringUtils::StdStringFromStringWithFormat("%s!", expansion.c_str());
  EXPECT_EQ(printed, expansion.substr(0, 4095));
  EXPECT_EQ(StringUtils::StdStringFromStringWithFormat(nullptr), "");
}

// --- Quoting ---------------------------------------------------------------

TEST(StringUtilsQuote, AppendsQuotedItemsWithQuotesDoubled) {
  std::string list;
  // The call returns the list it was given, not a copy. The next line relies on that to compare
  // the result directly, and gets a comma because the list is no longer empty.
  EXPECT_EQ(&StringUtils::AppendQuotedString(list, "O'Brien"), &list);
  EXPECT_EQ(StringUtils::AppendQuotedString(list, "x"), "'O''Brien','x'");
  struct Case {
    const char* value;
    const char* quoted;
  };
  for (const Case& c :
       {Case{"it's", "'it''s'"}, Case{"", "''"}, Case{"''", "''''''"}, Case{"a,b", "'a,b'"}}) {
    // A fresh list for each value, so no comma is put in front. Two quotes become six: each is
    // doubled and an outer pair is added.
    std::string single;
    EXPECT_EQ(StringUtils::AppendQuotedString(single, c.value), c.quoted) << c.value;
  }
}

TEST(StringUtilsFindAndReplace, ReturnsAReplacedCopy) {
  const std::string text = "1.2.3";
  EXPECT_EQ(StringUtils::StringFindAndReplace<char>(text, ".", ""), "123");
  EXPECT_EQ(text, "1.2.3");
}

// --- Bounded copy ----------------------------------------------------------

struct CopyCase {
  const char* name;
  bool nullDestination;
  // Counts the terminator, so a size of 4 has room for three characters.
  int destinationSize;
  const char* source;
  int sourceLength;
  bool result;
  const char* copied;   // destination afterwards (it starts as "####")
  const char* message;  // the one WARN line, or "" for none
};

class BoundedCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(BoundedCopy, CopiesOrLogsWhy) {
  const CopyCase& c = GetParam();
  // Holds one byte more than the largest size passed. The visible filling tells an untouched
  // buffer apart from one that received an empty string.
  char buffer[5] = "####";
  vorbtest::UtilityLogCapture log;
  EXPECT_EQ(StringUtils::StringCopy(c.nullDestination ? nullptr : buffer, c.destinationSize,
                                    c.source, c.sourceLength, nullptr),
            c.result);
  // Checked for the null destination too: the buffer was not passed then and must still show its
  // filling.
  EXPECT_STREQ(buffer, c.copied);
  if (*c.message == '\0') {
    EXPECT_TRUE(log.lines().empty());
    return;
  }
  // Stops here when the number of lines is wrong, since the checks below index the first one.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, 40);
  EXPECT_EQ(log.lines()[0].component, "StringUtils");
  EXPECT_EQ(log.lines()[0].message, c.message);
}

const char kSmall[] = "Failed to Copy SrcStr to DestStr, error: destination buffer is small";
const char kZero[] = "destination or source length is zero";
const char kNull[] = "srcPtr or dstPtr is NULL";

// A source that is too long is still copied as far as it fits: "abcd" into 4 bytes leaves "abc"
// and returns false. A size of 1 has room for the terminator alone. Zero or negative sizes and
// null pointers leave the buffer as it was. Each refused row breaks one condition only, so its
// message is unambiguous.
INSTANTIATE_TEST_SUITE_P(
    Table, BoundedCopy,
    ::testing::Values(CopyCase{"fits", false, 4, "abc", 3, true, "abc", ""},
                      CopyCase{"tooLong", false, 4, "abcd", 4, false, "abc", kSmall},
                      CopyCase{"empty", false, 4, "", 1, true, "", ""},
                      CopyCase{"sizeOne", false, 1, "a", 1, false, "", kSmall},
                      CopyCase{"sizeZero", false, 0, "a", 1, false, "####", kZero},
                      CopyCase{"sizeNegative", false, -1, "a", 1, false, "####", kZero},
                      CopyCase{"sourceLengthZero", false, 4, "a", 0, false, "####", kZero},
                      CopyCase{"nullSource", false, 4, nullptr, 1, false, "####", kNull},
                      CopyCase{"nullDestination", true, 4, "a", 1, false, "####", kNull}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST(StringUtilsCopy, ReadsNoFurtherThanTheDestinationSize) {
  // There is no terminator, so the copy has to stop by the lengths it is given. Looking for the
  // end of the string would read past the array.
  const char unterminated[4] = {'w', 'x', 'y', 'z'};
  char buffer[4];
  EXPECT_FALSE(StringUtils::StringCopy(buffer, sizeof buffer, unterminated, 4, nullptr));
  EXPECT_STREQ(buffer, "wxy");
}

// --- Error texts -----------------------------------------------------------

TEST(StringUtilsError, NamesTheNumberAndItsText) {
  EXPECT_EQ(StringUtils::GetLastErrorString(2), "Error 2 No such file or directory");
  // A negative number makes the call take the current errno. It is set directly before, because
  // other library calls may change it.
  errno = EACCES;
  EXPECT_EQ(StringUtils::GetLastErrorString(-1), "Error 13 Permission denied");
}

}  // namespace
