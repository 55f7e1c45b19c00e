#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/utils/UtilityLogCapture.h"
#include "utils/logging/VorbLogger.h"
#include "utils/strings/StringUtils.h"

namespace {

using Lines = std::vector<std::string>;

// The messages of the captured lines, each checked to be a StringUtils WARN.
Lines Messages(const vorbtest::UtilityLogCapture& log) {
  Lines messages;
  for (const vorbtest::LogLine& line : log.lines()) {
    // These checks are non-fatal, so a wrong level or component is reported and the messages are
    // still collected; a fatal assertion would not compile in a function that returns a value.
    EXPECT_EQ(line.level, 40);
    EXPECT_EQ(line.component, "StringUtils");
    messages.push_back(line.message);
  }
  return messages;
}

// An own logger that keeps the messages it is given.
class KeepingLogger : public vorb::Logger {
 public:
  KeepingLogger() : vorb::Logger("") {}
  void logit(vorb::Log_Level, const char*, const char*, const char* format,
             va_list arguments) override {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    messages.push_back(text);
  }
  Lines messages;
};

// These texts are compared whole with the logged messages, so a change of wording in the library
// has to be repeated here.
const char kInvalidEncode[] = "Invalid arguments to utilEncodeDataInBase64.";
const char kInvalidDecode[] = "Invalid arguments to utilDecodeBase64Data.";
const char kFailedDecode[] = "Failed to decode from base 64.";

// --- Base64 ----------------------------------------------------------------

TEST(Base64Encoding, AppendsTheTextOfEveryByte) {
  std::string out;
  EXPECT_TRUE(StringUtils::EncodeDataInBase64("abc", 3, out, nullptr));
  EXPECT_EQ(out, "YWJj");
  // The second call adds to "YWJj" a padded block of its own, "YQ==", and does not continue the
  // earlier group. Joining the outputs is therefore not the same as encoding "abca" at once,
  // unless the earlier length is a multiple of three.
  EXPECT_TRUE(StringUtils::EncodeDataInBase64("a", 1, out, nullptr));
  EXPECT_EQ(out, "YWJjYQ==");
  out = "x";
  // The length decides, not the NULs: the bytes 61 00 62 00 give "YQBiAA==", which lands behind
  // the "x" already there.
  EXPECT_TRUE(StringUtils::EncodeDataInBase64("a\0b\0", 4, out, nullptr));
  EXPECT_EQ(out, "xYQBiAA==");
}

TEST(Base64Encoding, RefusesNoDataAndLengthsBelowOne) {
  vorbtest::UtilityLogCapture log;
  std::string out = "kept";
  EXPECT_FALSE(StringUtils::EncodeDataInBase64(nullptr, 3, out, nullptr));
  EXPECT_FALSE(StringUtils::EncodeDataInBase64("abc", 0, out, nullptr));
  EXPECT_FALSE(StringUtils::EncodeDataInBase64("abc", -1, out, nullptr));
  EXPECT_EQ(out, "kept");
  // The parentheses matter: they build three copies of the message, one for each refused call.
  EXPECT_EQ(Messages(log), Lines(3, kInvalidEncode));
}

TEST(Base64Decoding, DecodesIntoAText) {
  struct Case {
    std::string text;
    int length;
    std::string expected;
  } const cases[] = {
      {"YWJj", 4, "abc"},
      {"YW\r\nJj", 6, "abc"},
      {"YQ==", 4, "a"},
      {"YWJjYQ==", 100, "abca"},  // the text ends at its NUL
      {std::string("YWJj\0YQ==", 9), 9, "abc"},
      {"YWJjYQ==", 4, "abc"},  // at most `length` bytes are read
      {"\r\n  ", 4, ""},       // nothing taken: nothing decoded
  };
  vorbtest::UtilityLogCapture log;
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_TRUE(StringUtils::DecodeBase64Data(c.text.c_str(), c.length, out, nullptr)) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(Base64Decoding, FailuresLeaveTheOutputsAlone) {
  vorbtest::UtilityLogCapture log;
  std::string out = "kept";
  EXPECT_FALSE(StringUtils::DecodeBase64Data("YWJ", 3, out, nullptr));
  EXPECT_FALSE(StringUtils::DecodeBase64Data("YWJj", 0, out, nullptr));
  EXPECT_FALSE(StringUtils::DecodeBase64Data("YWJj", -4, out, nullptr));
  EXPECT_FALSE(StringUtils::DecodeBase64Data(nullptr, 4, out, nullptr));
  EXPECT_EQ(out, "kept");
  unsigned char marker = 0;
  unsigned char* buffer = &marker;
  int size = 99;
  EXPECT_FALSE(StringUtils::DecodeBase64Data("Y=Jj", 4, &buffer, size, nullptr));
  EXPECT_FALSE(StringUtils::DecodeBase64Data("YWJj", 0, &buffer, size, nullptr));
  EXPECT_FALSE(StringUtils::DecodeBase64Data(nullptr, 4, &buffer, size, nullptr));
  EXPECT_EQ(buffer, &marker);
  EXPECT_EQ(size, 99);
  EXPECT_EQ(Messages(log), (Lines{kFailedDecode, kInvalidDecode, kInvalidDecode, kInvalidDecode,
                                  kFailedDecode, kInvalidDecode, kInvalidDecode}));
}

TEST(Base64Decoding, ReadsNoFurtherThanTheLengthOfABufferWithoutNul) {
  // A heap block of exactly four bytes: AddressSanitizer reports any read beyond.
  std::unique_ptr<char[]> text(new char[4]);
  // Copies four bytes without a terminator, so the length argument is all that can stop the
  // decoder.
  std::memcpy(text.get(), "YWJj", 4);
  std::string out;
  EXPECT_TRUE(StringUtils::DecodeBase64Data(text.get(), 4, out, nullptr));
  EXPECT_EQ(out, "abc");
  unsigned char* buffer = nullptr;
  int size = 0;
  ASSERT_TRUE(StringUtils::DecodeBase64Data(text.get(), 4, &buffer, size, nullptr));
  // The decoder allocated the array and the caller owns it; this releases it with delete[] even if
  // a later assertion ends the test.
  std::unique_ptr<unsigned char[]> owned(buffer);
  ASSERT_EQ(size, 3);
  EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
}

TEST(Base64Decoding, ANullBufferAsksForTheSizeAndNothingDecodedLeavesThePointer) {
  int size = 0;
  // With a null buffer the call still succeeds and reports the size: "YWJj" gives three bytes and
  // "YQ==" one, so 4.
  EXPECT_TRUE(StringUtils::DecodeBase64Data("YWJjYQ==", 8, nullptr, size, nullptr));
  EXPECT_EQ(size, 4);
  unsigned char marker = 0;
  unsigned char* buffer = &marker;
  size = 7;
  // None of these characters belongs to the standard Base64 alphabet, so nothing is decoded. The
  // size is set to 0 but no array is handed out, and a caller must not free the pointer on success
  // alone.
  EXPECT_TRUE(StringUtils::DecodeBase64Data("-. \n", 4, &buffer, size, nullptr));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(buffer, &marker);
}

// --- GUIDs -----------------------------------------------------------------

TEST(GUIDToBase64, BracedAndBareGiveTheSameShortForm) {
  for (std::string text :
       {"{00112233-4455-6677-8899-AABBCCDDEEFF}", "00112233-4455-6677-8899-AABBCCDDEEFF",
        "00112233445566778899aabbccddeeff"}) {
    EXPECT_TRUE(StringUtils::GUIDToBase64(text, nullptr));
    EXPECT_EQ(text, "ABEiM0RVZneImaq7zN3u_w");
  }
  std::string plus = "FBEFBE";  // bytes fb ef be: "++++" in the standard alphabet
  EXPECT_TRUE(StringUtils::GUIDToBase64(plus, nullptr));
  EXPECT_EQ(plus, "--");
}

TEST(GUIDToBase64, ReadsEachPairAsStrtolDoes) {
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"zz", "AA"},  // nothing readable: 0
      {"1z", "AQ"},  // reading stops at the first non-digit: 1
      {"+f", "Dw"},  // an optional sign
      {"7", "Bw"},   // a last single character is a pair of its own
      {"0x", "AA"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_TRUE(StringUtils::GUIDToBase64(text, nullptr)) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(GUIDToBase64, NothingLeftFailsWithBothLines) {
  for (const char* guid : {"", "{-}", "{{--}}"}) {
    vorbtest::UtilityLogCapture log;
    std::string text = guid;
    EXPECT_FALSE(StringUtils::GUIDToBase64(text, nullptr));
    EXPECT_EQ(text, guid);
    // Once braces and dashes are removed no bytes remain, so the encoder refuses the zero length
    // and logs first; the conversion then adds its own line.
    EXPECT_EQ(Messages(log), (Lines{kInvalidEncode, "Failed to convert GUID to Base64"})) << guid;
  }
  // With an own logger the encoder's line still goes to the hooks only.
  vorbtest::UtilityLogCapture log;
  KeepingLogger own;
  std::string text = "{-}";
  EXPECT_FALSE(StringUtils::GUIDToBase64(text, &own));
  EXPECT_EQ(Messages(log), Lines{kInvalidEncode});
  EXPECT_EQ(own.messages, Lines{"Failed to convert GUID to Base64"});
}

// --- URLs --------------------------------------------------------------------

TEST(URLEncoding, EscapesAllButTheUnreservedCharacters) {
  // Every byte outside the unreserved set becomes its own escape with uppercase digits, so the two
  // UTF-8 bytes of one letter give "%C3%A9". A blank becomes "%20", not "+".
  struct Case {
    std::string text;
    std::string expected;
  } const cases[] = {
      {"a b&/\xC3\xA9%", "a%20b%26%2F%C3%A9%25"},
      {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
      {":/?#[]@$&+,;= ", "%3A%2F%3F%23%5B%5D%40%24%26%2B%2C%3B%3D%20"},
      {std::string("a\0b", 3), "a%00b"},
      {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
      {"\x7F\"<>\\^`{|}", "%7F%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_TRUE(StringUtils::GetURLEncodedString(text)) << c.expected;
    EXPECT_EQ(text, c.expected);
  }
}

TEST(URLDecoding, TurnsPlusIntoABlankThenDecodes) {
  // The order of the two steps shows in "%2B+": the bare plus becomes a blank first, then the
  // escape yields a plus that stays. The other way round, both would end up as blanks.
  struct Case {
    std::string text;
    std::string expected;
  } const cases[] = {
      {"a+b%20c", "a b c"},
      {"%C3%A9", "\xC3\xA9"},
      {"%c3%a9", "\xC3\xA9"},
      {"%2B+", "+ "},
      {"a%00b", std::string("a\0b", 3)},
      {"\xC3\xA9", "\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_TRUE(StringUtils::GetURLDecodedString(text)) << c.text;
    EXPECT_EQ(text, c.expected);
  }
}

TEST(URLDecoding, RefusesBrokenEscapesAndInvalidUTF8AndKeepsTheText) {
  for (const char* bad : {"%", "a%2", "%zz", "%2z", "%C3", "%C0%AF", "%ED%A0%80", "%FF", "\xFF",
                          "a\xC3", "\xED\xA0\x80", "+%G0"}) {
    std::string text = bad;
    EXPECT_FALSE(StringUtils::GetURLDecodedString(text)) << bad;
    EXPECT_EQ(text, bad);
  }
  for (const char* bad : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80"}) {
    std::string text = bad;
    EXPECT_FALSE(StringUtils::GetURLEncodedString(text));
    EXPECT_EQ(text, bad);
  }
}

TEST(URLCoding, EveryTextRoundTrips) {
  std::string ascii;
  for (int c = 0; c < 128; ++c) ascii += static_cast<char>(c);
  for (const std::string& original :
       {ascii, std::string("\0\0", 2),
        std::string("\xC3\xA9 + \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF")}) {
    std::string text = original;
    ASSERT_TRUE(StringUtils::GetURLEncodedString(text));
    EXPECT_EQ(text.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()%"),
              std::string::npos);
    ASSERT_TRUE(StringUtils::GetURLDecodedString(text));
    EXPECT_EQ(text, original);
  }
}

}  // namespace
