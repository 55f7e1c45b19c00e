/*
 * Tests the iterator-based Base64Encode and Base64Decode with fixed tables, a round trip and a
 * bounded range. Encode and Decode wrap them for strings. The decoder reports success through its
 * ok argument and writes output as it goes, so bytes from good groups remain even when a later
 * group fails.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "utils/strings/Base64.h"

namespace {

std::string Encode(const std::string& bytes) {
  std::string text;
  Base64Encode(bytes.begin(), bytes.end(), std::back_inserter(text));
  return text;
}

struct Decoded {
  std::string bytes;
  bool ok;
};

// ok starts as false, so a true result must have been set by Base64Decode.
Decoded Decode(const std::string& text) {
  Decoded result{"", false};
  Base64Decode(text.begin(), text.end(), std::back_inserter(result.bytes), result.ok);
  return result;
}

// The explicit length of 4 is needed because the zero byte would otherwise end the string after
// two bytes.
TEST(Base64Encode, ThreeBytesGiveFourCharactersAndShortTailsArePadded) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"abcd", "YWJjZA=="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
      {"\xfb\xff", "+/8="},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
}

TEST(Base64Encode, ReturnsTheIteratorAfterTheLastCharacter) {
  char buffer[8] = {};
  const std::string bytes = "ab";
  char* end = Base64Encode(bytes.begin(), bytes.end(), buffer);
  EXPECT_EQ(end - buffer, 4);
  EXPECT_EQ(std::string(buffer, end), "YWI=");
}

// Bytes are compared for failing rows too: "YWJjYQ" must give "abc" with ok false, as the first
// group is already written when the second proves unfinished.
TEST(Base64Decode, FollowsTheTolerantRules) {
  struct Case {
    const char* text;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"", "", true},
      {"YWJj", "abc", true},
      {"YWI=", "ab", true},
      {"YQ==", "a", true},
      {"YQ==YWJj", "aabc", true},            // a padded group does not end the text
      {"YW\r\nJj", "abc", true},             // line breaks are skipped
      {" Y W J j ", "abc", true},            // so are blanks
      {"YW-J.j", "abc", true},               // and '-' and '.'
      {"_A==", std::string(1, '\0'), true},  // '_' counts as 0, like 'A'
      {"AA==", std::string(1, '\0'), true},
      {"A=AA", "", false},  // '=' in the second position
      {"=AAA", "", false},  // '=' in the first position
      {"AA=A", "", false},  // '=' third but not fourth
      {"YWJ", "", false},   // unfinished group of three
      {"Y", "", false},
      {"YWJjYQ", "abc", false},    // good group, then an unfinished one
      {"YWJjA=AA", "abc", false},  // good group, then a bad one
      {"\r\n \t", "", true},       // nothing taken at all
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.text);
    EXPECT_EQ(d.ok, c.ok) << c.text;
    EXPECT_EQ(d.bytes, c.bytes) << c.text;
  }
}

// 256 bytes are 85 groups of three and one byte over, so the text also ends in a padded group. The
// output is unsigned because values from 128 up would not equal i in a signed char.
TEST(Base64Decode, RoundTripsEveryByteValueIntoUnsignedBytes) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string text = Encode(all);
  std::vector<unsigned char> bytes;
  bool ok = false;
  Base64Decode(text.begin(), text.end(), std::back_inserter(bytes), ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(bytes.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(bytes[i], i);
}

// The range ends after the first group; reading on would give "abcabc".
TEST(Base64Decode, NeverReadsBeyondTheGivenRange) {
  const char text[] = "YWJjYWJj";
  std::string bytes;
  bool ok = false;
  Base64Decode(text, text + 4, std::back_inserter(bytes), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(bytes, "abc");
}

}  // namespace
