// The XML form of a message: MessageObject(const std::string&) and
// ConvertToXMLString.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applet/messaging/MessageObject.h"
#include "utils/xml/XMLParser.h"

namespace {

// Numbers the plain text fields from 0 (requestID) to 8 (message). xmlData is left out because it
// may be written as embedded markup and needs checks of its own. The pointer leads into the object
// passed in, and the index is not checked against the range.
std::string* TextField(MessageObject& object, int index) {
  std::string* fields[] = {&object.requestID,     &object.targetType,       &object.targetID,
                           &object.targetVersion, &object.targetInstanceID, &object.sourceID,
                           &object.sourceVersion, &object.sourceInstanceID, &object.message};
  return fields[index];
}
// Must equal the number of entries in TextField, which loops index up to this bound.
constexpr int kTextFields = 9;

// Each field gets the text followed by its index, "v0" for requestID up to "v8" for message, so
// two fields swapped in writing or reading would be noticed. The external flag is on whatever the
// argument says, which lets the tests see that reading does not bring it back.
MessageObject Sample(const std::string& text, bool flags) {
  MessageObject object;
  for (int i = 0; i < kTextFields; ++i) *TextField(object, i) = text + std::to_string(i);
  object.isAsync = flags;
  object.enableLog = flags;
  object.mainThread = flags;
  object.isMsgExternal = true;
  return object;
}

// A document in one normal form: parsed (blank-only text between elements
// dropped) and written compactly from its root element.
std::string Normal(const std::string& xml) {
  VORBUtils::XMLParser parser;
  void* root = nullptr;
  std::string markup;
  // The steps depend on each other and stop at the first failure. A text that cannot be parsed
  // comes back marked and whole, so it cannot pass for the normal form of a proper document.
  if (!parser.initWithXMLString(xml) || !parser.getRootNode(root) || root == nullptr ||
      !parser.getXMLStringOfNode(root, markup))
    return "(not XML) " + xml;
  return markup;
}

// The names of the root's child elements, in order.
std::vector<std::string> ChildTags(VORBUtils::XMLParser& parser, void* node) {
  // Starts at zero, so the loop does nothing if the call leaves the count alone.
  int count = 0;
  void* list = parser.getChildrenNodeList(node, &count);
  std::vector<std::string> tags;
  for (int i = 0; i < count; ++i) {
    std::string tag;
    parser.getNodeTag(parser.getNodeAtIndexFromNodeList(list, i), tag);
    tags.push_back(tag);
  }
  return tags;
}

// What reading gives when nothing was found: the type is "Invalid", the other texts are empty, and
// enableLog is the one flag that is on.
void ExpectDefaults(const MessageObject& object, const std::string& input) {
  EXPECT_EQ(object.targetType, "Invalid") << input;
  for (const std::string* text : {&object.requestID, &object.targetID, &object.targetVersion,
                                  &object.targetInstanceID, &object.sourceID, &object.sourceVersion,
                                  &object.sourceInstanceID, &object.message, &object.xmlData})
    EXPECT_EQ(*text, "") << input;
  EXPECT_FALSE(object.isAsync) << input;
  EXPECT_TRUE(object.enableLog) << input;
  EXPECT_FALSE(object.mainThread) << input;
  EXPECT_FALSE(object.isMsgExternal) << input;
}

// Texts that tend to change in XML: markup characters, texts that look escaped already, the end
// mark of a CDATA section, blanks alone, and multi-byte characters. Carriage returns are here
// because an XML parser turns a literal one into a line feed, so they survive only as character
// references.
const std::vector<std::string>& AwkwardTexts() {
  static const std::vector<std::string> texts = {
      "a&b", "<b>",      "&amp;", "&#65;", "]]>", "   ", "\r\n\t", "\xC3\xA9", "\xF0\x9F\x98\x80",
      "",    "x\r\ny\rz"};
  return texts;
}

}  // namespace

TEST(MessageXMLForm, EveryFieldAndFlagSurvivesTheRoundTrip) {
  for (const std::string& text : AwkwardTexts()) {
    for (bool flags : {true, false}) {
      MessageObject out = Sample(text, flags);
      out.xmlData = text;
      std::string xml = out.ConvertToXMLString();
      // "<undefined/>" is the answer for a message that cannot be written. Reading it would give
      // defaults, so the test stops here.
      ASSERT_NE(xml, "<undefined/>") << text;
      MessageObject in(xml);
      for (int i = 0; i < kTextFields; ++i)
        EXPECT_EQ(*TextField(in, i), *TextField(out, i)) << i << " " << text;
      EXPECT_EQ(in.xmlData, text) << "a text payload comes back unescaped exactly once";
      EXPECT_EQ(in.isAsync, flags);
      EXPECT_EQ(in.enableLog, flags);
      EXPECT_EQ(in.mainThread, flags);
      EXPECT_FALSE(in.isMsgExternal) << "the external flag is written but never read";
    }
  }
}

TEST(MessageXMLForm, WritesFourteenElementsInOrderWithFlagWords) {
  MessageObject out = Sample("v", true);
  // One flag differs from the others, so two flags written in each other's place would show.
  out.enableLog = false;
  VORBUtils::XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString(out.ConvertToXMLString()));
  void* root = nullptr;
  ASSERT_TRUE(parser.getRootNode(root));
  std::string tag;
  parser.getNodeTag(root, tag);
  EXPECT_EQ(tag, "command");
  EXPECT_EQ(ChildTags(parser, root),
            (std::vector<std::string>{"requestID", "targetType", "targetID", "targetVersion",
                                      "targetInstanceID", "sourceID", "sourceVersion",
                                      "sourceInstanceID", "message", "isAsync", "enableLog",
                                      "mainThread", "isMsgExternal", "xmlData"}));
  // The values "v0" and "v8" come from the numbering in Sample and tie the first and last text
  // field to their element names.
  const std::pair<const char*, const char*> flags[] = {
      {"/command/isAsync", "true"},    {"/command/enableLog", "false"},
      {"/command/mainThread", "true"}, {"/command/isMsgExternal", "true"},
      {"/command/requestID", "v0"},    {"/command/message", "v8"}};
  for (const auto& flag : flags) {
    std::string value;
    EXPECT_TRUE(parser.stringValueForXQuery(flag.first, value));
    EXPECT_EQ(value, flag.second) << flag.first;
  }
  // Starts at -1 so that the expected 0 has to come from the call.
  int count = -1;
  parser.getChildrenNodeList(parser.getNodeForXQuery("/command/xmlData"), &count);
  EXPECT_EQ(count, 0) << "an empty payload gives an empty xmlData";
}

TEST(MessageXMLForm, AnXMLPayloadIsEmbeddedAsTheOnlyChildAndComesBackAsMarkup) {
  // These cover escapes that a second unescaping would alter, attributes holding special
  // characters, prefixed and default namespaces, comments around the root, and an XML declaration
  // with a CDATA section. A declaration may stand only at the start of a document, so it cannot be
  // carried into xmlData with the root.
  const std::vector<std::string> payloads = {
      "<zelArgs><user>a&amp;b</user><pw>&lt;b&gt;</pw><e>&amp;amp;</e><n>&#65;</n></zelArgs>",
      "<zelArgs k=\"]]&gt;\" w=\"   \"><t>\r\n\t</t><u>\xC3\xA9\xF0\x9F\x98\x80</u></zelArgs>",
      "<z:zelArgs xmlns:z=\"urn:z\" xmlns=\"urn:d\"><z:a z:b=\"1\"/><c>text</c></z:zelArgs>",
      "<!-- before the root --><zelArgs><a/></zelArgs><!-- after -->",
      "<?xml version=\"1.0\"?>\n<zelArgs>  <a>1</a>\n  <b><![CDATA[<raw>&]]></b></zelArgs>",
  };
  for (const std::string& payload : payloads) {
    MessageObject out = Sample("f", false);
    out.xmlData = payload;
    std::string xml = out.ConvertToXMLString();
    ASSERT_NE(xml, "<undefined/>") << payload;

    VORBUtils::XMLParser written;
    ASSERT_TRUE(written.initWithXMLString(xml)) << xml;
    void* data = written.getNodeForXQuery("/command/xmlData");
    ASSERT_NE(data, nullptr);
    std::vector<std::string> tags = ChildTags(written, data);
    ASSERT_EQ(tags.size(), 1u) << xml;
    // A search and not an equality check, since one of the payloads has a root with a namespace
    // prefix.
    EXPECT_NE(tags[0].find("zelArgs"), std::string::npos);
    std::string first;
    // The payload's root must be the very first child. A text node ahead of it would be returned
    // here in its place.
    ASSERT_TRUE(written.getNodeFirstChildString(data, first));
    EXPECT_EQ(Normal(first), Normal(payload))
        << "no empty text node stands before the root: " << xml;

    MessageObject in(xml);
    // Compared in normal form because parsing and writing may change the spelling of the markup,
    // such as "&#65;" to "A", without changing what it says.
    EXPECT_EQ(Normal(in.xmlData), Normal(payload)) << xml;
    EXPECT_EQ(in.requestID, "f0");
  }
}

TEST(MessageXMLForm, APayloadThatIsNotXMLIsTheTextOfXmlData) {
  // An unclosed element and two roots side by side look like markup but are not documents, so they
  // must be escaped and kept as text like the plain strings.
  for (const std::string& payload : {std::string("plain text"), std::string("<a>unclosed"),
                                     std::string("<a/><b/>"), std::string("a < b && c")}) {
    MessageObject out;
    out.xmlData = payload;
    VORBUtils::XMLParser written;
    ASSERT_TRUE(written.initWithXMLString(out.ConvertToXMLString())) << payload;
    std::string value;
    EXPECT_TRUE(written.stringValueForXQuery("/command/xmlData", value));
    EXPECT_EQ(value, payload);
    EXPECT_EQ(MessageObject(out.ConvertToXMLString()).xmlData, payload);
  }
}

TEST(MessageXMLForm, FlagsReadOnlyTheirExactWords) {
  struct Case {
    const char* text;
    bool isAsync, enableLog, mainThread;
  };
  // Only "true" and "false" in lower case and without blanks count. Any other word tried here
  // leaves the default, so "True" gives false for isAsync and mainThread but true for enableLog,
  // and "FALSE" does not switch logging off.
  const Case cases[] = {
      {"true", true, true, true},    {"false", false, false, false}, {"True", false, true, false},
      {"FALSE", false, true, false}, {"", false, true, false},       {" true", false, true, false},
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    MessageObject in("<command><isAsync>" + t + "</isAsync><enableLog>" + t +
                     "</enableLog><mainThread>" + t +
                     "</mainThread><isMsgExternal>true</isMsgExternal></command>");
    EXPECT_EQ(in.isAsync, c.isAsync) << t;
    EXPECT_EQ(in.enableLog, c.enableLog) << t;
    EXPECT_EQ(in.mainThread, c.mainThread) << t;
    EXPECT_FALSE(in.isMsgExternal);
  }
}

TEST(MessageXMLForm, InputWithoutTheFormGivesTheDefaults) {
  // The last input has a requestID, but under an element other than command, and it must not be
  // picked up.
  for (const char* input : {"", "not xml", "<command/>", "<other/>", "<command><x/></command>",
                            "<other><requestID>r</requestID></other>"}) {
    ExpectDefaults(MessageObject(std::string(input)), input);
  }
}

TEST(MessageXMLForm, FieldsAreReadAtAnyDepthFromTheirFirstElement) {
  // The commands sit below another root, and two of them follow each other. message is in both and
  // is taken from the first, while requestID exists only in the second.
  MessageObject in(
      "<envelope><command><message>Outer</message><targetType>T</targetType>"
      "<xmlData><![CDATA[a<b]]>&amp;c</xmlData></command>"
      "<command><message>Second</message><requestID>r2</requestID></command></envelope>");
  EXPECT_EQ(in.message, "Outer");
  EXPECT_EQ(in.targetType, "T");
  EXPECT_EQ(in.requestID, "r2") << "a field the first command lacks comes from a later one";
  EXPECT_EQ(in.xmlData, "a<b&c") << "CDATA and entities are resolved once";
}

TEST(MessageXMLForm, ACommandInsideThePayloadReplacesNoOuterField) {
  MessageObject out = Sample("outer", false);
  // The payload is itself a command using the same element names. As fields are found at any
  // depth, its requestID or its isAsync of "true" could be mistaken for the outer message's, where
  // isAsync is false.
  out.xmlData =
      "<command><requestID>evil</requestID><message>Evil</message><isAsync>true</isAsync>"
      "<enableLog>false</enableLog><xmlData>inner</xmlData></command>";
  MessageObject in(out.ConvertToXMLString());
  for (int i = 0; i < kTextFields; ++i) EXPECT_EQ(*TextField(in, i), *TextField(out, i)) << i;
  EXPECT_FALSE(in.isAsync);
  EXPECT_FALSE(in.enableLog);
  EXPECT_EQ(Normal(in.xmlData), Normal(out.xmlData));
}

TEST(MessageXMLForm, TextsThatXMLCannotHoldGiveUndefined) {
  // The first text gives its length explicitly, as the constructor would otherwise stop at the
  // zero byte. The others are control characters, bytes that are not valid UTF-8, and code points
  // that XML excludes.
  const std::vector<std::string> unholdable = {
      std::string("a\0b", 3), "\x01",     "bell\x07",     "\x1F",        "\xC3", "\xFF",
      "\xED\xA0\x80",         "\xC0\xAF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"};
  for (const std::string& text : unholdable) {
    // Runs one past the text fields: index 9 stands for xmlData, so the payload is held to the
    // same rule as the other texts.
    for (int field = 0; field <= kTextFields; ++field) {
      MessageObject out = Sample("ok", true);
      if (field == kTextFields)
        out.xmlData = text;
      else
        *TextField(out, field) = text;
      EXPECT_EQ(out.ConvertToXMLString(), "<undefined/>") << field;
    }
  }
  MessageObject entities;
  entities.xmlData = "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>";
  EXPECT_EQ(entities.ConvertToXMLString(), "<undefined/>")
      << "an entity declared in the payload's prolog cannot stand without it";

  MessageObject fine;
  // The counterpart of the list above: tab, line feed, carriage return and the 0x7F character are
  // allowed in XML 1.0 and must come back unchanged.
  fine.message = "tab\tline\nreturn\r del\x7F";
  EXPECT_EQ(MessageObject(fine.ConvertToXMLString()).message, fine.message);
}

// Texts around 10,000,000 bytes, the longest document the reader takes
// whatever it holds: a written message either reads back whole or is
// "<undefined/>", never a document that reads back as the defaults. Each case
// writes and reads about 10 MB, so the test takes a few seconds.
TEST(MessageXMLForm, AMessageTooLongToReadBackGivesUndefined) {
  // RoundTripOrUndefined is for cases where either result keeps the rule. What it rules out is a
  // document that is written but reads back with something missing.
  enum class Expect { RoundTrip, Undefined, RoundTripOrUndefined };
  struct Case {
    const char* name;
    // This and the next two are lengths in bytes. Zero leaves the text that Sample gave, or an
    // empty payload.
    size_t requestID;
    size_t message;
    size_t payload;
    char fill;
    bool embedded;  // the payload is <zelArgs> holding the text
    Expect expect;
  };
  // 9,999,000 bytes leave 1,000 for the markup and the short fields before the total reaches
  // 10,000,000. The two fields of 6,000,000 are each below the limit but make 12,000,000 together.
  // An ampersand is written as the five bytes of "&amp;", so 2,000,001 of them take 10,000,005.
  const Case cases[] = {
      {"payload text of 9,999,000 bytes", 0, 0, 9999000, 'x', false, Expect::RoundTrip},
      {"message name of 9,999,000 bytes", 0, 9999000, 0, 'x', false, Expect::RoundTrip},
      {"embedded payload holding 9,999,000 bytes", 0, 0, 9999000, 'x', true, Expect::RoundTrip},
      {"payload text of 10,000,001 bytes", 0, 0, 10000001, 'x', false, Expect::Undefined},
      {"message name of 10,000,001 bytes", 0, 10000001, 0, 'x', false, Expect::Undefined},
      {"XML payload holding 10,000,001 bytes", 0, 0, 10000001, 'x', true, Expect::Undefined},
      {"two fields of 6,000,000 bytes", 6000000, 6000000, 0, 'x', false,
       Expect::RoundTripOrUndefined},
      {"2,000,001 ampersands, five times as long written", 0, 2000001, 0, '&', false,
       Expect::RoundTripOrUndefined},
  };
  for (const Case& c : cases) {
    MessageObject out = Sample("f", true);
    if (c.requestID > 0) out.requestID.assign(c.requestID, c.fill);
    if (c.message > 0) out.message.assign(c.message, c.fill);
    if (c.payload > 0) out.xmlData.assign(c.payload, c.fill);
    // Wrapping comes after filling, so the length in the table counts the text inside the element
    // and not its tags.
    if (c.embedded) out.xmlData = "<zelArgs>" + out.xmlData + "</zelArgs>";
    const std::string xml = out.ConvertToXMLString();
    if (c.expect == Expect::Undefined) {
      // The strings are compared inside EXPECT_TRUE so that a failure reports the size and does
      // not print some ten million bytes. The comparisons after reading back do the same.
      EXPECT_TRUE(xml == "<undefined/>") << c.name << ": " << xml.size() << " bytes written";
      continue;
    }
    if (c.expect == Expect::RoundTripOrUndefined && xml == "<undefined/>") continue;
    ASSERT_NE(xml, "<undefined/>") << c.name;
    MessageObject in(xml);
    for (int i = 0; i < kTextFields; ++i)
      EXPECT_TRUE(*TextField(in, i) == *TextField(out, i)) << c.name << ", field " << i;
    // No normal form is needed: the embedded payload is one element around plain letters, so it
    // must come back byte for byte.
    EXPECT_TRUE(in.xmlData == out.xmlData) << c.name;
    // Sample switched this flag on and the default is off, so a document that read back as the
    // defaults would fail here too.
    EXPECT_TRUE(in.isAsync) << c.name;
  }
}
