#include <gtest/gtest.h>

#include <climits>

#include "utils/native/NativeConversions.h"

TEST(NativeConversions, NativeStringToStringTakesTheBytesUpToTheNul) {
  std::string out = "previous";
  // The literal is split before "e" because a hex escape takes all hex digits that follow: "\x9fe"
  // would be read as one escape.
  EXPECT_TRUE(
      utilGetStringFromNativeString("gr\xc3\xbc\xc3\x9f"
                                    "e\0tail",
                                    out));
  EXPECT_EQ(out,
            "gr\xc3\xbc\xc3\x9f"
            "e");
  EXPECT_TRUE(utilGetStringFromNativeString("", out));
  EXPECT_EQ(out, "");
  out = "previous";
  EXPECT_TRUE(utilGetStringFromNativeString(nullptr, out));
  EXPECT_EQ(out, "");
}

TEST(NativeConversions, StringToNativeStringCopiesEveryByteNulsIncluded) {
  // The explicit length 4 keeps the embedded NUL; without it the string would end after "a".
  const std::string in("a\0b\xff", 4);
  std::string out = "previous";
  EXPECT_TRUE(utilGetNativeStringFromString(in, out));
  EXPECT_EQ(out, in);
  EXPECT_TRUE(utilGetNativeStringFromString("", out));
  EXPECT_EQ(out, "");
}

TEST(NativeConversions, IntGivesItsPrintfDecimalText) {
  // INT_MIN is among the cases because its magnitude does not fit in an int, so code that negates
  // the value first would overflow.
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-1, "-1"},
               {805306368, "805306368"},
               {INT_MAX, "2147483647"},
               {INT_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    std::string out = "previous";
    EXPECT_TRUE(utilGetNativeStringFromInt(c.value, out));
    EXPECT_EQ(out, c.text);
  }
}

TEST(NativeConversions, ArrayGivesTheBytesUpToTheNulAndNullGivesEmpty) {
  std::string out = "previous";
  EXPECT_TRUE(utilGetNativeStringFromArray("ab\0cd", out));
  EXPECT_EQ(out, "ab");
  out = "previous";
  EXPECT_TRUE(utilGetNativeStringFromArray(nullptr, out));
  EXPECT_EQ(out, "");
}

TEST(NativeConversions, NfcComposesAndLeavesInvalidBytesAlone) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"e\xCC\x81", "\xC3\xA9"},  // e + combining acute = U+00E9
      {"A\xCC\x8A"
       "bc",
       "\xC3\x85"
       "bc"},                    // A + ring above = U+00C5
      {"\xC3\xA9", "\xC3\xA9"},  // already composed
      {"plain", "plain"},
      {"", ""},
      {"e\xCC\x81\xFF", "e\xCC\x81\xFF"},  // not UTF-8: copied unchanged
  };
  for (const Case& c : cases) {
    std::string out = "previous";
    EXPECT_TRUE(utilGetNFCNativeStringFromArray(c.text, out));
    EXPECT_EQ(out, c.expected) << c.text;
  }
  std::string out = "previous";
  EXPECT_TRUE(utilGetNFCNativeStringFromArray(nullptr, out));
  EXPECT_EQ(out, "");
}

TEST(NativeConversions, LongAndLongLongGiveTheirPrintfDecimalText) {
  struct Case {
    long long value;
    const char* text;
  } cases[] = {{0, "0"},
               {-7, "-7"},
               {LLONG_MAX, "9223372036854775807"},
               {LLONG_MIN, "-9223372036854775808"}};
  for (const Case& c : cases) {
    std::string out = "previous";
    EXPECT_TRUE(utilGetStringFromLongLong(c.value, out));
    EXPECT_EQ(out, c.text);
    out = "previous";
    EXPECT_TRUE(utilGetNativeStringFromLong(static_cast<long>(c.value), out));
    EXPECT_EQ(out, c.text);
  }
}
