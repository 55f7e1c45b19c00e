/*
 * Parses small property lists and checks the resulting tree of values, or that a refused text
 * leaves the caller's value as it was. Parse fills a PropertyList passed by reference. The tests
 * then walk it with find, findString, items and keys, which give null or an empty answer where the
 * kind does not fit. Asserts guard the places where a later line dereferences a result.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/utils/UtilityLogCapture.h"
#include "utils/xml/PropertyList.h"

using VORBUtils::PropertyList;

namespace {

// Used through Plist. Other tests pass a bare dictionary or value with no header, so Parse has to
// accept both forms.
const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Zorvan//DTD PLIST 1.0//EN\" "
    "\"http://127.0.0.1:9/PropertyList-1.0.dtd\">\n";

std::string Plist(const std::string& body) {
  return std::string(kHeader) + "<plist version=\"1.0\">" + body + "</plist>";
}

// Blanks around a number are trimmed, so " -42 " has the text "-42". A date keeps its text
// unchanged. Line breaks inside base64 data are skipped: "YWJj" decodes to "abc" and "AA==" to a
// single zero byte.
TEST(PropertyListTest, ReadsEveryKindInsideADictionary) {
  PropertyList value;
  ASSERT_TRUE(PropertyList::Parse(
      Plist("<dict>\n"
            "  <key>name</key><string>a &amp; &lt;b&gt;</string>\n"
            "  <key>empty</key><string/>\n"
            "  <key>count</key><integer> -42 </integer>\n"
            "  <key>ratio</key><real>2.5</real>\n"
            "  <key>yes</key><true/>\n"
            "  <key>no</key><false/>\n"
            "  <key>when</key><date>2026-12-27T17:00:00Z</date>\n"
            "  <key>bytes</key><data>\n  YWJj\n  AA==\n</data>\n"
            "  <!-- a comment -->\n"
            "  <key>list</key><array><string>x</string><dict/><array/></array>\n"
            "</dict>"),
      value));
  ASSERT_TRUE(value.isDictionary());
  // Keys come in document order; sorting them would put "bytes" first.
  EXPECT_EQ(value.keys(), (std::vector<std::string>{"name", "empty", "count", "ratio", "yes", "no",
                                                    "when", "bytes", "list"}));
  ASSERT_NE(value.findString("name"), nullptr);
  EXPECT_EQ(*value.findString("name"), "a & <b>");
  // An empty string element is present and empty, so the pointer is not null. A missing key gives
  // null instead.
  EXPECT_EQ(*value.findString("empty"), "");
  EXPECT_EQ(value.find("count")->kind(), PropertyList::Kind::Integer);
  EXPECT_EQ(value.find("count")->integer(), -42);
  EXPECT_EQ(value.find("count")->text(), "-42");
  EXPECT_DOUBLE_EQ(value.find("ratio")->real(), 2.5);
  EXPECT_TRUE(value.find("yes")->boolean());
  EXPECT_EQ(value.find("no")->kind(), PropertyList::Kind::Boolean);
  EXPECT_FALSE(value.find("no")->boolean());
  EXPECT_EQ(value.find("when")->kind(), PropertyList::Kind::Date);
  EXPECT_EQ(value.find("when")->text(), "2026-12-27T17:00:00Z");
  EXPECT_EQ(value.find("bytes")->kind(), PropertyList::Kind::Data);
  // The length is passed explicitly because the last byte is zero, and a plain literal would end
  // before it.
  EXPECT_EQ(value.find("bytes")->text(), std::string("abc\0", 4));
  const PropertyList* list = value.find("list");
  ASSERT_TRUE(list->isArray());
  ASSERT_EQ(list->items().size(), 3u);
  EXPECT_EQ(list->items()[0].text(), "x");
  EXPECT_TRUE(list->items()[1].isDictionary());
  EXPECT_TRUE(list->items()[2].isArray());
  // Only strings answer findString; only dictionaries answer find.
  EXPECT_EQ(value.findString("count"), nullptr);
  EXPECT_EQ(value.find("missing"), nullptr);
  EXPECT_EQ(list->find("x"), nullptr);
}

TEST(PropertyListTest, ARepeatedKeyGivesItsLastValueAndABareRootIsAValue) {
  PropertyList value;
  ASSERT_TRUE(PropertyList::Parse(
      "<dict><key>k</key><string>1</string><key>k</key><string>2</string></dict>", value));
  EXPECT_EQ(*value.findString("k"), "2");
  // Parses into the value that already holds a dictionary, so the earlier contents have to be
  // replaced, kind included.
  ASSERT_TRUE(PropertyList::Parse(Plist("<string>only</string>"), value));
  EXPECT_TRUE(value.isString());
  EXPECT_EQ(value.text(), "only");
}

TEST(PropertyListTest, RefusesWhatIsNotAPropertyListAndKeepsTheValue) {
  // Besides malformed XML, these are well-formed texts that break the rules of a property list: no
  // root value or two of them, unknown elements, keys without a value or in the wrong order, and
  // nested content where text belongs. The long integer has twenty digits and does not fit 64
  // bits. The data texts have padding in the middle or an incomplete last group of four.
  const char* const texts[] = {
      "",
      "not xml",
      "<plist version=\"1.0\"></plist>",
      "<plist><string>a</string><string>b</string></plist>",
      "<plist><unknown/></plist>",
      "<dict><key>k</key></dict>",
      "<dict><string>v</string><key>k</key></dict>",
      "<dict><key>k</key><key>v</key></dict>",
      "<dict><key><string>k</string></key><string>v</string></dict>",
      "<string><string>nested</string></string>",
      "<integer>12x</integer>",
      "<integer></integer>",
      "<integer>99999999999999999999</integer>",
      "<real>1.5.5</real>",
      "<true>yes</true>",
      "<data>YW=J</data>",
      "<data>YWJ</data>",
      "<array><string>a</string><bogus/></array>",
      "<dict><key>a</key><string>x</string>",
  };
  vorbtest::UtilityLogCapture log;
  for (const char* text : texts) {
    PropertyList value;
    // Filled anew for each text. Some texts fail after a valid beginning, such as the array with a
    // good first item, and none of that may reach the caller's value.
    ASSERT_TRUE(PropertyList::Parse("<dict><key>kept</key><string>yes</string></dict>", value));
    EXPECT_FALSE(PropertyList::Parse(text, value)) << text;
    ASSERT_NE(value.findString("kept"), nullptr) << text;
  }
  // Parse reports failure through its return value alone; nothing goes to the log.
  EXPECT_TRUE(log.lines().empty());
}

// The text is well formed, so its depth is the one reason to refuse it. Code that recursed without
// a bound could run out of stack here, in parsing or when the tree is destroyed.
TEST(PropertyListTest, DeepNestingFailsWithoutCrashing) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "<array>";
  for (int i = 0; i < 5000; ++i) text += "</array>";
  PropertyList value;
  EXPECT_FALSE(PropertyList::Parse(text, value));
}

}  // namespace
