#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/NativeBase64.h"

namespace {

TEST(EncodeDataInBase64, AppendsToWhatTheOutputHolds) {
  std::string out = "prefix:";
  // Three bytes fill a whole group of four characters; the two bytes of the next call need one "="
  // as padding.
  EXPECT_TRUE(utilEncodeDataInBase64("abc", 3, out));
  EXPECT_EQ(out, "prefix:YWJj");
  EXPECT_TRUE(utilEncodeDataInBase64("ab", 2, out));
  EXPECT_EQ(out, "prefix:YWJjYWI=");
}

TEST(EncodeDataInBase64, StopsAtTheNulAndNeverReadsBeyondTheLength) {
  std::string out;
  // The length 5 covers the NUL and "cd", but just the two bytes before the NUL are encoded.
  EXPECT_TRUE(utilEncodeDataInBase64("ab\0cd", 5, out));
  EXPECT_EQ(out, "YWI=");
  // No NUL follows the bytes, so the length alone has to stop the reading, here before 'c'.
  const char unterminated[3] = {'a', 'b', 'c'};
  out.clear();
  EXPECT_TRUE(utilEncodeDataInBase64(unterminated, 2, out));
  EXPECT_EQ(out, "YWI=");
}

TEST(EncodeDataInBase64, ZeroLengthOrNullDataIsAnInvalidArgument) {
  nativetest::LogCapture log;
  std::string out = "kept";
  EXPECT_FALSE(utilEncodeDataInBase64("abc", 0, out));
  EXPECT_FALSE(utilEncodeDataInBase64(nullptr, 3, out));
  EXPECT_FALSE(utilEncodeDataInBase64("abc", -1, out));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(log.NativeLines(),
            std::vector<std::string>(3, "INFO Invalid arguments to utilEncodeDataInBase64."));
}

TEST(DecodeBase64Data, ReplacesTheOutputWithTheBytes) {
  std::string out = "old";
  // Padding does not end the decoding: "YQ==" gives "a", then "YWJj" gives "abc", together "aabc"
  // without the former "old".
  EXPECT_TRUE(utilDecodeBase64Data("YQ==YWJj", 8, out));
  EXPECT_EQ(out, "aabc");
  // "AP8A" stands for the bytes 00 FF 00 and the newline is skipped. The expected string needs its
  // explicit length because it starts with a NUL.
  EXPECT_TRUE(utilDecodeBase64Data("AP8A\n", 5, out));
  EXPECT_EQ(out, std::string("\0\xff\0", 3));
  // Two groups without a final NUL; the length 4 admits the first one only.
  const char unterminated[8] = {'Y', 'W', 'J', 'j', 'Y', 'W', 'J', 'j'};
  EXPECT_TRUE(utilDecodeBase64Data(unterminated, 4, out));
  EXPECT_EQ(out, "abc");
}

TEST(DecodeBase64Data, FailuresLeaveTheOutputAndLogTheirLine) {
  nativetest::LogCapture log;
  std::string out = "kept";
  EXPECT_FALSE(utilDecodeBase64Data("YWJj", 0, out));  // a valid text, but length 0
  EXPECT_FALSE(utilDecodeBase64Data(nullptr, 4, out));
  EXPECT_FALSE(utilDecodeBase64Data("YWJjYQ", 6, out));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{"INFO Invalid arguments to utilDecodeBase64Data.",
                                      "INFO Invalid arguments to utilDecodeBase64Data.",
                                      "INFO Failed to decode from base 64."}));
}

TEST(DataFromFileInBase64, EncodesTheTextOfTheFile) {
  std::string dir = vorbtest::MakeTempDir("file64");
  // C3 A9 is one accented letter in UTF-8, so the file holds five bytes, which encode to eight
  // characters.
  vorbtest::WriteFile(dir + "/text", "caf\xC3\xA9");
  vorbtest::WriteFile(dir + "/empty", "");
  vorbtest::WriteFile(dir + "/nul", std::string("ab\0cd", 5));
  std::string out = ">";
  EXPECT_TRUE(utilGetDataFromFileAndEncodeBase64(dir + "/text", out));
  EXPECT_EQ(out, ">Y2Fmw6k=");
  // An empty file counts as success and appends nothing.
  EXPECT_TRUE(utilGetDataFromFileAndEncodeBase64(dir + "/empty", out));
  EXPECT_EQ(out, ">Y2Fmw6k=");
  out.clear();
  EXPECT_TRUE(utilGetDataFromFileAndEncodeBase64(dir + "/nul", out));
  EXPECT_EQ(out, "YWI=");
}

TEST(DataFromFileInBase64, MissingFolderAndNonUtf8FilesAreFatal) {
  std::string dir = vorbtest::MakeTempDir("file64");
  vorbtest::WriteFile(dir + "/latin1", "caf\xE9");
  nativetest::LogCapture log;
  std::string out = "kept";
  EXPECT_FALSE(utilGetDataFromFileAndEncodeBase64(dir + "/missing", out));
  EXPECT_FALSE(utilGetDataFromFileAndEncodeBase64(dir, out));
  EXPECT_FALSE(utilGetDataFromFileAndEncodeBase64(dir + "/latin1", out));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{
                "FATAL GetDataFromFile. File " + dir + "/missing does not exist.",
                "FATAL GetDataFromFile. Get String error Is a directory. From file " + dir,
                "FATAL GetDataFromFile. Get String error The content is not valid UTF-8 text. From "
                "file " +
                    dir + "/latin1",
            }));
}

}  // namespace
