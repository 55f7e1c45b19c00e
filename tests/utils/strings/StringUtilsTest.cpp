#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "utils/strings/StringUtils.h"

TEST(StringUtils, NativeAndUTF8TextsAreCopies) {
  std::string out = "old";
  EXPECT_TRUE(StringUtils::NativeToUTF8(static_cast<const char*>(nullptr), out, nullptr));
  EXPECT_EQ(out, "");
  out = "old";
  EXPECT_TRUE(StringUtils::UTF8ToNative(static_cast<const char*>(nullptr), out, nullptr));
  EXPECT_EQ(out, "");
  const std::string text(
      "gr\xC3\xBC\xC3\x9F"
      "e\0x",
      8);
  EXPECT_TRUE(StringUtils::NativeToUTF8(text, out, nullptr));
  EXPECT_EQ(out, text);
  EXPECT_TRUE(StringUtils::UTF8ToNative(text, out, nullptr));
  EXPECT_EQ(out, text);
  EXPECT_EQ(StringUtils::NativeToUTF8(text, nullptr), text);
  EXPECT_EQ(StringUtils::UTF8ToNative(text, nullptr), text);
  EXPECT_TRUE(StringUtils::NativeToUTF8("abc", out, nullptr));
  EXPECT_EQ(out, "abc");
}

TEST(StringUtils, NFCComposesCanonically) {
  std::string out;
  // "e" + COMBINING ACUTE ACCENT, and ANGSTROM SIGN, become U+00E9 and U+00C5.
  EXPECT_TRUE(StringUtils::UTF8ToNFCNative(std::string("caf"
                                                       "e\xCC\x81"),
                                           out, nullptr));
  EXPECT_EQ(out, "caf\xC3\xA9");
  EXPECT_TRUE(StringUtils::UTF8ToNFCNative("\xE2\x84\xAB", out, nullptr));
  EXPECT_EQ(out, "\xC3\x85");
  EXPECT_TRUE(StringUtils::UTF8ToNFCNative(static_cast<const char*>(nullptr), out, nullptr));
  EXPECT_EQ(out, "");
  out = "kept";
  EXPECT_FALSE(StringUtils::UTF8ToNFCNative(std::string("bad \xFF"), out, nullptr));
  EXPECT_EQ(out, "kept");
}

TEST(StringUtils, DecimalReadersFollowAtoi) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {{"42", 42}, {"  -17xyz", -17}, {"+8", 8},   {"abc", 0},
               {"", 0},    {"12abc", 12},     {"0x1F", 0}, {"\t 9", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringUtils::UTF8ToInt(c.text, nullptr), c.value);
    EXPECT_EQ(StringUtils::NativeStringToInt(c.text, nullptr), c.value);
    EXPECT_EQ(StringUtils::UTF8ToLong(c.text, nullptr), c.value);
  }
  EXPECT_EQ(StringUtils::UTF8ToLong("-9223372036854775808", nullptr), INT64_MIN);
  EXPECT_EQ(StringUtils::UTF8ToInt("99999999999", nullptr), INT32_MAX);
}

TEST(StringUtils, NativeStringToLongReadsHexOnlyAtTheVeryStart) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {{"0x1F", 31},
               {"0X1f", 31},
               {"42", 42},
               {"-42", -42},
               {"12abc", 12},
               {"abc", 0},
               {"", 0},
               {" 0x1F", 0},
               {"0x", 0},
               {"0xfg", 15},
               {"0x7fffffffffffffff", INT64_MAX},
               {"0x8000000000000000", INT64_MAX},
               {"0xffffffffffffffff", INT64_MAX},
               {"0x10000000000000001", INT64_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringUtils::NativeStringToLong(c.text, nullptr), c.value);
  }
}

TEST(StringUtils, NumbersToText) {
  std::string out;
  EXPECT_TRUE(StringUtils::IntToNativeString(-2147483648, out, nullptr));
  EXPECT_EQ(out, "-2147483648");
  EXPECT_EQ(StringUtils::IntToNativeString(7), "7");
  EXPECT_EQ(StringUtils::IntToUTF8(-3), "-3");
  EXPECT_EQ(StringUtils::LongToUTF8(1234567890123L), "1234567890123");
  EXPECT_TRUE(StringUtils::LongToNativeString(INT64_MIN, out));
  EXPECT_EQ(out, "-9223372036854775808");
  EXPECT_TRUE(StringUtils::DoubleToNativeString(1.5, out));
  EXPECT_EQ(out, "1.500000");
  EXPECT_TRUE(StringUtils::DoubleToNativeString(1e300, out));
  // 1e300 has 301 digits before the point, and the point with six decimals adds 7 more, so the
  // text must not be cut by a small fixed buffer.
  ASSERT_EQ(out.size(), 301u + 7u);
  EXPECT_EQ(out.substr(0, 2), "10");
  EXPECT_EQ(out.substr(301), ".000000");
}

TEST(StringUtils, PointersRoundTripThroughText) {
  std::string out;
  EXPECT_TRUE(StringUtils::PtrToNativeStr(nullptr, out, nullptr));
  EXPECT_EQ(out, "0x0");
  EXPECT_EQ(StringUtils::NativeStrToPtr(out, nullptr), nullptr);
  int object = 0;
  EXPECT_TRUE(StringUtils::PtrToNativeStr(&object, out, nullptr));
  EXPECT_EQ(out.substr(0, 2), "0x");
  // The object has a real address, so its first digit cannot be zero; a null pointer is the case
  // that prints as "0x0".
  EXPECT_NE(out[2], '0') << "no leading zeros";
  EXPECT_EQ(out.find_first_of("ABCDEF"), std::string::npos) << "lowercase digits";
  EXPECT_EQ(StringUtils::NativeStrToPtr(out, nullptr), &object);
  EXPECT_EQ(StringUtils::NativeStrToPtr("0XFF", nullptr), reinterpret_cast<void*>(0xff));
  // Without the "0x" prefix the digits are read as decimal, so this is address 4096 and not
  // 0x4096.
  EXPECT_EQ(StringUtils::NativeStrToPtr("4096", nullptr), reinterpret_cast<void*>(4096));
  EXPECT_EQ(StringUtils::NativeStrToPtr("none", nullptr), nullptr);
  EXPECT_EQ(StringUtils::NativeStrToPtr("0xffffffffffffffff", nullptr),
            reinterpret_cast<void*>(UINTPTR_MAX));
  EXPECT_EQ(StringUtils::NativeStrToPtr("0x10000000000000000", nullptr),
            reinterpret_cast<void*>(UINTPTR_MAX))
      << "more digits than an address holds saturate instead of wrapping to null";
}

TEST(StringUtils, GUIDTextsAreNewUppercaseUUIDs) {
  std::set<std::string> seen;
  for (int i = 0; i < 2; ++i) {
    std::string out;
    EXPECT_TRUE(StringUtils::GUIDString(out));
    // Fatal, because the loop below relies on the layout of 36 characters: groups of 8, 4, 4, 4
    // and 12 digits with dashes at 8, 13, 18 and 23.
    ASSERT_EQ(out.size(), 36u);
    for (size_t p = 0; p < out.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23) {
        EXPECT_EQ(out[p], '-') << out;
      } else {
        EXPECT_NE(std::string("0123456789ABCDEF").find(out[p]), std::string::npos) << out;
      }
    }
    seen.insert(out);
  }
  // A set drops duplicates, so two entries prove that the two texts differ.
  EXPECT_EQ(seen.size(), 2u);
}

TEST(StringUtils, TrimRemovesCharactersOfTheSetAtBothEnds) {
  struct Case {
    const char* text;
    const char* set;
    const char* result;
  } cases[] = {{"  a b  ", " ", "a b"},
               {"xxx", "x", ""},
               {"", " ", ""},
               {"abc", "", "abc"},
               {" \tx\n", " \t\n", "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringUtils::Trim(c.text, c.set), c.result);
  }
}
