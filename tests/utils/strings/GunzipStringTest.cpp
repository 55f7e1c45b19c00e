/*
 * Checks how gzip data is unpacked into a string, with input compressed on the spot by a helper.
 * Outputs mostly start as "old", so a result of "" shows that the call cleared the string, on
 * failure as well as on empty input.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/GzipTool.h"
#include "utils/strings/StringUtils.h"

namespace {

// The explicit length carries the text past its NUL; built from the literal alone, it would end
// after "NUL ".
const std::string kText("first line\nNUL \0 inside\nlast line\n", 33);

TEST(GunzipString, EmptyInputGivesEmptyOutput) {
  std::string output = "old";
  EXPECT_TRUE(StringUtils::GunzipString("", output));
  EXPECT_EQ(output, "");
}

TEST(GunzipString, DecodesGzipWithNulBytes) {
  std::string output = "old";
  ASSERT_TRUE(StringUtils::GunzipString(vorbtest::GzipBytes(kText), output));
  EXPECT_EQ(output, kText);
}

TEST(GunzipString, DecodesOutputManyTimesLargerThanInput) {
  std::string text(3 * 1024 * 1024, 'a');
  std::string gzip = vorbtest::GzipBytes(text);
  // Proves the premise first: 3145728 bytes must have shrunk to at most 31457, so the output
  // cannot fit a buffer sized near the input.
  ASSERT_LT(gzip.size() * 100, text.size());
  std::string output;
  ASSERT_TRUE(StringUtils::GunzipString(gzip, output));
  EXPECT_EQ(output, text);
}

TEST(GunzipString, DecodesOnlyTheFirstMember) {
  std::string output;
  ASSERT_TRUE(StringUtils::GunzipString(
      vorbtest::GzipBytes("one") + vorbtest::GzipBytes("two") + "junk", output));
  EXPECT_EQ(output, "one");
}

TEST(GunzipString, RefusesWhatIsNotWholeGzipData) {
  const std::string gzip = vorbtest::GzipBytes(kText);
  const std::string zlibStream = "\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15";  // "hello"
  // A gzip trailer takes 8 bytes, so cutting 12 also removes 4 bytes of compressed data, while
  // cutting 4 leaves half a trailer.
  const std::string cases[] = {
      "plain text, not compressed",
      gzip.substr(0, gzip.size() - 12),  // cut inside the compressed data
      gzip.substr(0, gzip.size() - 4),   // trailer incomplete
      gzip.substr(0, 10),                // header only
      zlibStream,                        // zlib wrapper, not gzip
      std::string(1, '\x1f'),
  };
  for (const std::string& input : cases) {
    std::string output = "old";
    EXPECT_FALSE(StringUtils::GunzipString(input, output)) << input.size() << " bytes";
    EXPECT_EQ(output, "");
  }
}

// Inflating 64 MiB twice takes a second or two under the sanitizers.
TEST(GunzipString, SlowStopsBeyondSixtyFourMebibytes) {
  const size_t cap = size_t{64} * 1024 * 1024;
  std::string output;
  ASSERT_TRUE(StringUtils::GunzipString(vorbtest::GzipZeros(cap), output));
  EXPECT_EQ(output.size(), cap);
  output = "old";
  // The limit is inclusive: exactly 64 MiB passes above, and one byte more fails and leaves
  // nothing of the partial output.
  EXPECT_FALSE(StringUtils::GunzipString(vorbtest::GzipZeros(cap + 1), output));
  EXPECT_EQ(output, "");
}

}  // namespace
