/*
 * Runs the validator over a table of well-formed and malformed strings, including values just
 * inside and just outside the permitted ranges.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf8.h"

namespace {

// An overlong form spends more bytes than its value needs: C0 AF decodes to 0x2F, which one byte
// holds, and E0 9F BF to 0x7FF, which two hold. ED 9F BF and EE 80 80 are the neighbours of the
// surrogate range, so they pass while ED A0 80 does not.
TEST(Utf8, StrictValidationFollowsRfc3629) {
  struct Case {
    std::string text;
    bool valid;
    const char* what;
  } cases[] = {
      {"", true, "empty"},
      {"plain ascii", true, "ascii"},
      {std::string("a\0b", 3), true, "NUL is a character"},
      {"\xC3\xA9", true, "U+00E9"},
      {"\xE2\x82\xAC", true, "U+20AC"},
      {"\xF0\x9F\x98\x80", true, "U+1F600"},
      {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
      {"\xED\x9F\xBF", true, "U+D7FF"},
      {"\xEE\x80\x80", true, "U+E000"},
      {"\x80", false, "lone continuation"},
      {"\xC3", false, "truncated two-byte"},
      {"\xE2\x82", false, "truncated three-byte"},
      {"\xF0\x9F\x98", false, "truncated four-byte"},
      {"\xC0\xAF", false, "overlong '/'"},
      {"\xC1\xBF", false, "overlong two-byte"},
      {"\xE0\x9F\xBF", false, "overlong three-byte"},
      {"\xF0\x8F\xBF\xBF", false, "overlong four-byte"},
      {"\xED\xA0\x80", false, "surrogate U+D800"},
      {"\xED\xBF\xBF", false, "surrogate U+DFFF"},
      {"\xF4\x90\x80\x80", false, "above U+10FFFF"},
      {"\xF5\x80\x80\x80", false, "lead F5"},
      {"\xFF", false, "byte FF"},
      {"\xC3\x28", false, "bad continuation"},
      {"ok\xE2\x82\xACok\xC3", false, "good text with a truncated tail"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsValidUtf8(c.text), c.valid) << c.what;
}

}  // namespace
