#include "utils/native/NativeConversions.h"

#include <gtest/gtest.h>

#include <climits>

TEST(NativeConversions, NativeStringToStringTakesTheBytesUpToTheNul) {
  std::string out = "previous";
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
  const std::string in("a\0b\xff", 4);
  std::string out = "previous";
  EXPECT_TRUE(utilGetNativeStringFromString(in, out));
  EXPECT_EQ(out, in);
  EXPECT_TRUE(utilGetNativeStringFromString("", out));
  EXPECT_EQ(out, "");
}

TEST(NativeConversions, IntGivesItsPrintfDecimalText) {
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
