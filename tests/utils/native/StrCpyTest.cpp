/*
 * Checks a bounded string copy, through its results and its log lines, and the text form of new
 * UUIDs. The copy tests cover input that fits, input that is cut and input that is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>

#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/StrCpy.h"
#include "utils/native/UUIDString.h"

namespace {

// One place is kept for the terminator: abc fills four bytes, abcd is cut to abc with a false
// answer, and a buffer of one byte can hold just the terminator.
TEST(StrCpy, CopiesWhatFitsAndSaysWhenTheBufferIsSmall) {
  struct Case {
    int destSize;
    const char* src;
    bool ok;
    const char* dest;
  } cases[] = {
      {4, "abc", true, "abc"},
      {4, "abcd", false, "abc"},
      {1, "a", false, ""},
      {8, "", true, ""},
  };
  for (const Case& c : cases) {
    char dest[8];
    // The filler makes a missing terminator show up in the comparison.
    std::memset(dest, 'X', sizeof dest);
    EXPECT_EQ(utilStrCpy(dest, c.destSize, c.src, 0), c.ok) << c.src;
    EXPECT_STREQ(dest, c.dest) << c.src;
  }
}

TEST(StrCpy, EachRefusalHasItsErrorLine) {
  char dest[4] = "old";
  nativetest::LogCapture log;
  EXPECT_FALSE(utilStrCpy(dest, 4, "abcd", 4));
  EXPECT_FALSE(utilStrCpy(nullptr, 4, "a", 1));
  EXPECT_FALSE(utilStrCpy(dest, 4, nullptr, 0));
  EXPECT_FALSE(utilStrCpy(dest, 0, "a", 1));
  EXPECT_FALSE(utilStrCpy(dest, -1, "a", 1));
  // The first call left its cut copy; the refusals after it wrote nothing.
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{
                "ERROR Failed to Copy SrcStr to DestStr, error: destination buffer is small",
                "ERROR srcPtr or dstPtr is NULL",
                "ERROR srcPtr or dstPtr is NULL",
                "ERROR destination or source length is zero",
                "ERROR destination or source length is zero",
            }));
}

TEST(UUIDString, IsANewUppercaseTextInGroupsOf8_4_4_4_12) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string text;
    EXPECT_TRUE(utilGetUUIDString(text));
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  // A repeated text would make the set smaller than 20.
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
