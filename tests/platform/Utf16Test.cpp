/*
 * Runs one decoder over a table of byte strings, each row becoming a test named after it. Input
 * without a mark is read as big-endian, a mark is dropped from the result, and incomplete units or
 * unpaired surrogates give no text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf16.h"

namespace {

struct Utf16Case {
  const char* name;
  // Rows with NUL bytes use the s suffix, since a plain literal would end at its first NUL.
  std::string bytes;
  bool decoded;
  std::string utf8;
};

class Utf16Text : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Text, DecodesToUtf8) {
  const Utf16Case& c = GetParam();
  std::optional<std::string> text = platform::Utf16ToUtf8(c.bytes.data(), c.bytes.size());
  ASSERT_EQ(text.has_value(), c.decoded);
  if (c.decoded) {
    EXPECT_EQ(*text, c.utf8);
  }
}

using std::string_literals::operator""s;

// The surrogate pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The little-endian
// literal is split so that its letter a is not taken as a further hex digit of the mark.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf16Text,
    ::testing::Values(Utf16Case{"bigEndianWithoutMark", "\0a\0\xE9"s, true, "a\xC3\xA9"},
                      Utf16Case{"bigEndianMark", "\xFE\xFF\0a"s, true, "a"},
                      Utf16Case{"littleEndianMark",
                                "\xFF\xFE"
                                "a\0\xAC\x20"s,
                                true, "a\xE2\x82\xAC"},
                      Utf16Case{"surrogatePair", "\xD8\x3D\xDE\x00"s, true, "\xF0\x9F\x98\x80"},
                      Utf16Case{"nulUnit", "\0\0"s, true, "\0"s}, Utf16Case{"empty", "", true, ""},
                      Utf16Case{"markOnly", "\xFF\xFE", true, ""},
                      Utf16Case{"oddLength", "\0a\0"s, false, ""},
                      Utf16Case{"loneHighSurrogate", "\xD8\x3D\0a"s, false, ""},
                      Utf16Case{"highSurrogateAtEnd", "\0a\xD8\x3D"s, false, ""},
                      Utf16Case{"loneLowSurrogate", "\xDE\x00"s, false, ""}),
    [](const ::testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

}  // namespace
