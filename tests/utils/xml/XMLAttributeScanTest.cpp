// The attribute count scan that runs before every parse of outside XML.
#include <gtest/gtest.h>

#include <string>

#include "utils/xml/XMLAttributeScan.h"

namespace {

using VORBUtils::ScanElementAttributes;

// " a0='0' a1='1' ..." with `count` attributes.
std::string Attributes(int count, char quote = '"') {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // The index is part of the name, so the names are unique as XML requires. Two attributes give
    // ` a0="0" a1="1"`.
    text += " a" + std::to_string(i) + "=" + quote + std::to_string(i) + quote;
  }
  return text;
}

struct ScanCase {
  const char* name;
  std::string text;
  // True when no element has more than three attributes.
  bool within;
};

// Small limit (3) so each case shows its markup plainly.
class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// The count starts again with every element. Names and equals signs inside quoted values,
// comments, CDATA, processing instructions, end tags and plain text do not count. Text that breaks
// off or is empty passes as long as the limit was not reached; whether it is well formed is for
// the parser to decide.
TEST_P(ScanTable, CountsOnlyRealAttributes) {
  const ScanCase& c = GetParam();
  EXPECT_EQ(ScanElementAttributes(c.text, 3).withinLimit, c.within) << c.text;
}

// Entity text in the DTD subset is scanned as markup, because a reference puts it into the
// document, and character references in it are resolved first: "&#60;x" opens a tag. In the case
// at the limit, the resolved ">" and quote sit inside a quoted value and end nothing. Declared
// attributes count when they have a default or fixed value, added up per element over its lists:
// a, b, c and d give r four. #IMPLIED and #REQUIRED add none.
INSTANTIATE_TEST_SUITE_P(
    Markup, ScanTable,
    ::testing::Values(
        ScanCase{"atLimit", "<r a='1' b=\"2\" c = '3'/>", true},
        ScanCase{"pastLimit", "<r a='1' b='2' c='3' d='4'/>", false},
        ScanCase{"pastLimitDeeper", "<r><s/><t a='1' b='2' c='3' d='4'></t></r>", false},
        ScanCase{"perElement", "<r a='1' b='2' c='3'><s a='1' b='2' c='3'/></r>", true},
        ScanCase{"quotedMarkup", "<r a='> b=1 c=2 d=3' b=\"x=y>z w=v\" c='/>'/>", true},
        ScanCase{"comment", "<r><!-- <x a='1' b='2' c='3' d='4'> --></r>", true},
        ScanCase{"cdata", "<r><![CDATA[<x a='1' b='2' c='3' d='4'>]]></r>", true},
        ScanCase{"instruction", "<?xml version='1.0' encoding='UTF-8' standalone='yes' x='1'?><r/>",
                 true},
        ScanCase{"endTag", "<r></r a b c d>", true},
        ScanCase{
            "subsetMarkup",
            "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED b CDATA #IMPLIED c CDATA '3' d CDATA '4'>"
            "<!-- ] > <x a b c d> --><?p ] <x a b c d>?>]><r/>",
            true},
        ScanCase{"subsetEntityText",
                 "<!DOCTYPE r [<!ENTITY e \"<x a='1' b='2' c='3' d='4'/>\">]><r>&e;</r>", false},
        ScanCase{"subsetEntityCharacterReferences",
                 "<!DOCTYPE r [<!ENTITY e \"&#60;x a='1' b='2' c='3' d='4'/&#62;\">]><r>&e;</r>",
                 false},
        ScanCase{
            "subsetEntityHexReferences",
            "<!DOCTYPE r [<!ENTITY e '&#x3C;x a=\"1\"&#32;b=\"2\" c=\"3\" d=\"4\"/>'>]><r>&e;</r>",
            false},
        ScanCase{"subsetEntityReferencesAtLimit",
                 "<!DOCTYPE r [<!ENTITY e \"&#60;x a='&#62;&#34;' b='2' c='3'/&#62;&#60;y/>\">]>"
                 "<r>&e;</r>",
                 true},
        ScanCase{"subsetDeclaredValuesPastLimit",
                 "<!DOCTYPE r [<!ATTLIST r a CDATA '1' b CDATA #FIXED \"2\">\n"
                 "<!ATTLIST r c CDATA '3' d (x|y) 'x'>]><r/>",
                 false},
        ScanCase{"subsetDeclaredValuesPerElement",
                 "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED b CDATA #REQUIRED c (x|y) 'x' d CDATA "
                 "#IMPLIED>\n<!ATTLIST s a CDATA '1' b CDATA '2' c CDATA '3'>]><r><s/></r>",
                 true},
        ScanCase{"textOutsideTags", "<r>a=1 b=2 c=3 d=4 &gt; x</r>", true},
        ScanCase{"unterminated", "<r a='1' b='2", true}, ScanCase{"empty", "", true}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(XMLAttributeScan, DefaultLimitIs4096AttributesOfOneElement) {
  // No limit is passed, so the default applies. One more attribute than this must fail, and the
  // second call also covers the other quote sign.
  EXPECT_TRUE(ScanElementAttributes("<r" + Attributes(4096) + "/>").withinLimit);
  EXPECT_FALSE(ScanElementAttributes("<r" + Attributes(4097, '\'') + "/>").withinLimit);
}

// The position counts from 1 and points at the attribute name, not the blank before it. On the
// third line b starts at column 2, c at 8 and d at 14, and d is the fourth attribute because a on
// the line above counts too.
TEST(XMLAttributeScan, GivesTheLineAndColumnOfTheFirstAttributePastTheLimit) {
  VORBUtils::AttributeScan scan =
      ScanElementAttributes("<r>\n  <s a='1'\n b='2' c='3' d='4'/></r>", 3);
  EXPECT_FALSE(scan.withinLimit);
  EXPECT_EQ(scan.line, 3);
  EXPECT_EQ(scan.column, 14);
  EXPECT_EQ(ScanElementAttributes("<r/>", 3).line, 0);
}

}  // namespace
