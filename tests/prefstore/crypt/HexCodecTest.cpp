#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prefstore/crypt/HexCodec.h"

TEST(HexCodec, ByteGivesTwoUppercaseDigitsAndANul) {
  struct Case {
    unsigned char byte;
    const char* text;
  } cases[] = {{0x00, "00"}, {0x0F, "0F"}, {0xA5, "A5"}, {0x7E, "7E"}, {0xFF, "FF"}};
  for (const Case& c : cases) {
    char out[3] = {'x', 'x', 'x'};
    utilChar2Hex(c.byte, out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(HexCodec, PairReadingStopsAtAnyCharacterThatIsNotAnUppercaseDigit) {
  struct Case {
    const char* in;
    unsigned char byte;
  } cases[] = {{"00", 0x00}, {"FF", 0xFF}, {"7A", 0x7A}, {"A7", 0xA7}, {"0f", 0x00},
               {"ff", 0x00}, {"G1", 0x00}, {"1G", 0x01}, {"F", 0x0F},  {"", 0x00}};
  for (const Case& c : cases) {
    // The 0x55 start shows that a failed read still stores a value: "G1" must give 0x00. A lone
    // first digit counts as the low half, so "1G" gives 0x01, not 0x10.
    unsigned char out = 0x55;
    utilHex2Char(c.in, out);
    EXPECT_EQ(out, c.byte) << c.in;
  }
}

TEST(HexCodec, ByteStringsGoToHexAndBackWithNulBytesIncluded) {
  const unsigned char bytes[] = {0x00, 0xFF, 0x10, 0x00, 0x9C};
  char hex[2 * sizeof bytes + 1];
  EXPECT_TRUE(utilCharStr2HexStr(bytes, hex, sizeof bytes));
  EXPECT_STREQ(hex, "00FF10009C");
  unsigned char back[sizeof bytes] = {};
  utilHexStr2CharStr(hex, back, sizeof bytes);
  EXPECT_EQ(std::memcmp(back, bytes, sizeof bytes), 0);
}

TEST(HexCodec, CountBelowOneWritesTheEmptyTextAndNoBytes) {
  const unsigned char bytes[] = {0x12};
  char hex[4] = {'x', 'x', 'x', 'x'};
  EXPECT_TRUE(utilCharStr2HexStr(bytes, hex, 0));
  EXPECT_STREQ(hex, "");
  EXPECT_TRUE(utilCharStr2HexStr(bytes, hex, -3));
  EXPECT_STREQ(hex, "");
  unsigned char out[1] = {0x77};
  utilHexStr2CharStr("12", out, 0);
  utilHexStr2CharStr("12", out, -1);
  EXPECT_EQ(out[0], 0x77);
}

// Every pair of characters reads as the digit-by-digit rule says, in both
// decoders.
TEST(HexCodec, EveryPairOfCharactersReadsByTheDigitRule) {
  auto digit = [](int c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      int expected = 0;
      if (digit(first) >= 0)
        expected = digit(second) >= 0 ? digit(first) * 16 + digit(second) : digit(first);
      const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
      unsigned char one = 0x55;
      utilHex2Char(pair, one);
      unsigned char many = 0x55;
      utilHexStr2CharStr(pair, &many, 1);
      ASSERT_EQ(one, expected) << first << " " << second;
      ASSERT_EQ(many, expected) << first << " " << second;
    }
  }
}

// Long texts are read in runs; a run with one odd character in any place
// reads every other pair as before.
TEST(HexCodec, LongTextsReadEveryPairAloneWhateverTheirNeighbours) {
  std::string hex;
  // Steps of 7 modulo 16 visit all sixteen digits before repeating: 0, 7, E, 5, C and so on.
  for (int i = 0; i < 100; ++i) hex += "0123456789ABCDEF"[(i * 7) % 16];
  unsigned char clean[50];
  utilHexStr2CharStr(hex.c_str(), clean, 50);
  for (int i = 0; i < 50; ++i) {
    unsigned char pair;
    utilHex2Char(hex.c_str() + 2 * i, pair);
    ASSERT_EQ(clean[i], pair) << i;
  }
  for (size_t place = 0; place < hex.size(); ++place) {
    // '/', ':', '@' and 'G' sit just outside the digit ranges, and '\x80' and '\xFF' are negative
    // where char is signed. The '\0' must spoil only its own pair: the count, not a NUL, ends the
    // text.
    for (char odd : {'a', 'G', '\0', '\x80', '\xFF', '/', ':', '@'}) {
      std::string text = hex;
      text[place] = odd;
      unsigned char out[50];
      utilHexStr2CharStr(text.data(), out, 50);
      for (int i = 0; i < 50; ++i) {
        unsigned char pair;
        utilHex2Char(text.data() + 2 * i, pair);
        ASSERT_EQ(out[i], pair) << place << " " << static_cast<int>(odd) << " " << i;
      }
    }
  }
}
