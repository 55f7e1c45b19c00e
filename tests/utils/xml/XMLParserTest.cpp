/*
 * Drives XMLParser through its life: one document per parser, queries, building and moving nodes,
 * and writing the result out. Nodes and lists are passed as untyped handles that belong to a
 * parser, so several tests let a parser go out of scope and then use what was moved out of it.
 * Return values, untouched output arguments and exact log lines are checked together, because
 * refusals are reported through all three. The later tests feed hostile or unusual texts: outside
 * references, huge expansions, floods of attributes and other encodings. Where a result has to be
 * judged independently, a second parser reads the text produced.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedHTTPServer.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/UtilityLogCapture.h"
#include "utils/xml/XMLParser.h"

namespace {

using vorbtest::CapturedLines;
using vorbtest::LogLine;
using VORBUtils::XMLParser;

class XMLParserTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so capturing starts before the test body. The
  // helpers below read the lines through CapturedLines() and not through this member.
  vorbtest::UtilityLogCapture capture;

  // For comparing the complete log in order. A test that calls this has to clear the lines of its
  // own preparation first, or expect them.
  static std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    for (const LogLine& line : CapturedLines()) messages.push_back(line.message);
    return messages;
  }

  // Looks for one exact line among others, for tests where further lines may have been captured.
  static bool Logged(int level, const std::string& message) {
    for (const LogLine& line : CapturedLines()) {
      if (line.level == level && line.message == message) return true;
    }
    return false;
  }

  // The string value of the first node `query` selects in `xml`, read by a
  // parser of its own; "<unparsable>" or "<none>" otherwise.
  static std::string ValueIn(const std::string& xml, const std::string& query) {
    XMLParser reader;
    if (!reader.initWithXMLString(xml)) return "<unparsable>";
    // The result of the query is ignored on purpose: a query that finds nothing leaves its output
    // alone, so this text remains. That query also logs a line, which matters to a test that
    // counts lines afterwards.
    std::string value = "<none>";
    reader.stringValueForXQuery(query, value);
    return value;
  }
};

TEST_F(XMLParserTest, RefusesSecondInitialisationAndKeepsFirstDocument) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<first><v>1</v></first>"));
  // Drops anything the first initialisation logged, so the single line counted below belongs to
  // the second.
  vorbtest::ClearCapturedLines();

  EXPECT_FALSE(parser.initWithXMLString("<second><v>2</v></second>"));

  ASSERT_EQ(CapturedLines().size(), 1u);
  const LogLine line = CapturedLines().front();
  EXPECT_EQ(line.level, 40);
  EXPECT_EQ(line.module, "VORBUtils");
  EXPECT_EQ(line.component, "XMLParser");
  EXPECT_EQ(line.message,
            "Error Description : XML is already initialized, tring to initilize again.");
  std::string value;
  // The refused text must not have replaced or damaged the document already loaded.
  EXPECT_TRUE(parser.stringValueForXQuery("//v", value));
  EXPECT_EQ(value, "1");
}

TEST_F(XMLParserTest, FailedParseLeavesParserOpenForAnotherText) {
  // Empty text, crossed tags, text without markup, and two root elements.
  for (const std::string text : {"", "<a><b></a>", "not xml at all", "<a/><b/>"}) {
    SCOPED_TRACE(text);
    vorbtest::ClearCapturedLines();
    XMLParser parser;
    EXPECT_FALSE(parser.initWithXMLString(text));
    EXPECT_FALSE(parser.isInitialized());
    ASSERT_EQ(CapturedLines().size(), 1u);
    EXPECT_EQ(CapturedLines().front().level, 20);
    // Compares the format and not the finished message, because the description filled in depends
    // on the kind of error.
    EXPECT_EQ(CapturedLines().front().format, "Error in initWithXMLString, error description - %s");
    // The same parser is used again: a failed parse must not count as the one initialisation a
    // parser is allowed.
    EXPECT_TRUE(parser.initWithXMLString("<result/>"));
    EXPECT_TRUE(parser.isInitialized());
  }
}

TEST_F(XMLParserTest, ParseErrorIsLoggedAsPositionWithoutInputText) {
  XMLParser parser;
  // The closing tag is spelled with a zero, so the tags do not match. A parser's own message for
  // this error usually quotes the tag names, and the text between them may be a password. Both
  // spellings begin with "passw", so the search below finds either.
  EXPECT_FALSE(parser.initWithXMLString("<zelArgs><password>hunter2</passw0rd></zelArgs>"));
  ASSERT_EQ(CapturedLines().size(), 1u);
  const std::string message = CapturedLines().front().message;
  EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  EXPECT_EQ(message.find("passw"), std::string::npos) << message;
  EXPECT_NE(message.find("line 1"), std::string::npos) << message;
  EXPECT_NE(message.find("column"), std::string::npos) << message;
}

// XML libraries may print errors to standard error by default. The descriptor itself is redirected
// to a file, which also catches output written from C code.
TEST_F(XMLParserTest, ParseErrorsNeverReachStandardError) {
  std::string errPath = vorbtest::MakeTempDir("stderr") + "/err.txt";
  int saved = dup(STDERR_FILENO);
  int file = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Both checks come before the redirection. A failure here returns while standard error is still
  // in place.
  ASSERT_GE(saved, 0);
  ASSERT_GE(file, 0);
  dup2(file, STDERR_FILENO);
  {
    XMLParser broken;
    broken.initWithXMLString("<a><b></a>");
    XMLParser queried;
    queried.initWithXMLString("<a/>");
    std::string value;
    queried.stringValueForXQuery("//[", value);
    queried.getNodeListForXQuery("count(", nullptr);
  }
  // Buffered output has to reach the file before the descriptor is switched back, or it would
  // appear on the real standard error and be missed.
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  EXPECT_EQ(vorbtest::ReadFile(errPath), "");
}

TEST_F(XMLParserTest, WarningsDoNotFailTheParse) {
  XMLParser parser;
  // A relative namespace address draws a warning, but the text is well formed. Treating any
  // reported problem as failure would refuse it.
  EXPECT_TRUE(parser.initWithXMLString("<a xmlns=\"relative/uri\"><b>x</b></a>"));
  EXPECT_TRUE(parser.isInitialized());
}

TEST_F(XMLParserTest, ValueWithMarkupCharactersSurvivesBuildAndParse) {
  const std::string value = "a&b<c>";
  XMLParser builder;
  ASSERT_TRUE(builder.initWithXMLString("<result/>"));
  void* root = nullptr;
  ASSERT_TRUE(builder.getRootNode(root));
  // The value is passed as plain text and escaped when the document is written. Adding it as
  // markup would turn "<c>" into a tag.
  ASSERT_TRUE(builder.addChildToNode("userName", value, root));
  std::string xml;
  ASSERT_TRUE(builder.getXMLString(xml));

  EXPECT_EQ(ValueIn(xml, "//result/userName"), value);
}

// Builds a reply and reads it back with a second parser. The map has the names of the children as
// keys, so "result" itself shows up as the tag and not in the map.
TEST_F(XMLParserTest, BuildsResultDocumentWithStatus) {
  XMLParser builder;
  ASSERT_TRUE(builder.initWithXMLString("<result/>"));
  void* root = nullptr;
  ASSERT_TRUE(builder.getRootNode(root));
  ASSERT_TRUE(builder.addChildToNode("status", "0", root));
  std::string xml;
  ASSERT_TRUE(builder.getXMLString(xml));

  XMLParser reader;
  ASSERT_TRUE(reader.initWithXMLString(xml));
  void* readRoot = nullptr;
  ASSERT_TRUE(reader.getRootNode(readRoot));
  std::string tag;
  ASSERT_TRUE(reader.getNodeTag(readRoot, tag));
  EXPECT_EQ(tag, "result");
  EXPECT_EQ(reader.getMapFromNode(readRoot), (std::map<std::string, std::string>{{"status", "0"}}));
}

TEST_F(XMLParserTest, SetValueStoresTextLiterally) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<command><xmlData><old>1</old></xmlData></command>"));
  // The value replaces the children of the element and is taken character by character. The
  // "&amp;" in it stays five characters and is not turned into "&", which is why the same text
  // comes back after writing and parsing.
  ASSERT_TRUE(parser.setValueForXQuery("//command/xmlData", "<not> &amp; xml"));
  std::string xml;
  ASSERT_TRUE(parser.getXMLString(xml));
  EXPECT_EQ(ValueIn(xml, "//command/xmlData"), "<not> &amp; xml");
  EXPECT_EQ(ValueIn(xml, "//old"), "<none>");
}

// Setting a value takes the old child out of the tree, but a caller may still hold a handle to it.
// The parser therefore has to keep detached nodes alive while it exists; freeing them at once
// would make the two calls at the end read freed memory.
TEST_F(XMLParserTest, HandlesToReplacedChildrenStayUsable) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<a><b>old</b></a>"));
  void* b = parser.getNodeForXQuery("//b");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(parser.setValueForXQuery("//a", "new"));
  std::string tag;
  EXPECT_TRUE(parser.getNodeTag(b, tag));
  EXPECT_EQ(tag, "b");
  EXPECT_EQ(parser.getMapOfNode(b), (std::map<std::string, std::string>{{"b", "old"}}));
}

TEST_F(XMLParserTest, MovedNodeOutlivesTheParserItCameFrom) {
  XMLParser outer;
  ASSERT_TRUE(outer.initWithXMLString("<command><xmlData/></command>"));
  void* target = outer.getNodeForXQuery("//command/xmlData");
  ASSERT_NE(target, nullptr);
  {
    // Held by pointer and destroyed at the end of the block, before anything is read from the
    // outer document. Names, text or namespaces still owned by the inner document would be gone by
    // then.
    auto inner = std::make_unique<XMLParser>();
    ASSERT_TRUE(inner->initWithXMLString(
        "<zelArgs xmlns:p=\"urn:p\"><p:userName p:kind=\"x\">ann</p:userName>"
        "<sessionID>S1</sessionID></zelArgs>"));
    void* innerRoot = nullptr;
    ASSERT_TRUE(inner->getRootNode(innerRoot));
    ASSERT_TRUE(outer.addChildToNode(innerRoot, target));
  }
  std::string xml;
  ASSERT_TRUE(outer.getXMLString(xml));
  // Checks the written text first. The query on the outer parser further down then checks the
  // moved nodes in memory.
  EXPECT_EQ(ValueIn(xml, "//command/xmlData/zelArgs/sessionID"), "S1");
  EXPECT_EQ(ValueIn(xml, "//*[local-name()='userName']"), "ann");
  EXPECT_EQ(ValueIn(xml, "//*[local-name()='userName']/@*"), "x");
  std::string sessionID;
  EXPECT_TRUE(outer.stringValueForXQuery("//xmlData/zelArgs/sessionID", sessionID));
  EXPECT_EQ(sessionID, "S1");
}

// Here the prefix is declared on the wrapping element, which stays behind. The move has to bring
// the declaration along, or the written text would use an undeclared prefix and the namespace
// tests below would not match. The xml prefix is built into XML and needs no declaration.
TEST_F(XMLParserTest, MovedElementKeepsNamespacesDeclaredAboveIt) {
  XMLParser outer;
  ASSERT_TRUE(outer.initWithXMLString("<command><xmlData/></command>"));
  void* target = outer.getNodeForXQuery("//xmlData");
  {
    XMLParser inner;
    ASSERT_TRUE(inner.initWithXMLString(
        "<wrap xmlns:p=\"urn:p\" xml:lang=\"en\"><p:user p:kind=\"x\" xml:lang=\"de\">ann</p:user>"
        "</wrap>"));
    // The star selects the element without naming its prefix, so no namespace has to be known to
    // the query.
    ASSERT_TRUE(outer.addChildToNode(inner.getNodeForXQuery("/wrap/*"), target));
  }
  std::string xml;
  ASSERT_TRUE(outer.getXMLString(xml));
  EXPECT_EQ(ValueIn(xml, "//*[local-name()='user' and namespace-uri()='urn:p']"), "ann");
  EXPECT_EQ(ValueIn(xml, "//@*[local-name()='kind' and namespace-uri()='urn:p']"), "x");
}

TEST_F(XMLParserTest, MovedSubtreeWithEntityReferencesOutlivesItsDocument) {
  XMLParser outer;
  ASSERT_TRUE(outer.initWithXMLString("<command><xmlData/></command>"));
  void* target = outer.getNodeForXQuery("//xmlData");
  {
    XMLParser inner;
    // The entity is declared in the inner document's own subset and used in an attribute and in
    // text. After the move its declaration goes away with that document, so the moved nodes must
    // not keep pointing at it.
    ASSERT_TRUE(inner.initWithXMLString(
        "<!DOCTYPE r [<!ENTITY e \"expanded\">]><r a=\"&e;\"><v>&e;</v></r>"));
    void* root = nullptr;
    ASSERT_TRUE(inner.getRootNode(root));
    ASSERT_TRUE(outer.addChildToNode(root, target));
  }
  std::string value = "unchanged";
  // What the moved references read as is not asserted. These calls walk over the text and the
  // attribute, so a pointer to a freed declaration would be followed here.
  outer.stringValueForXQuery("//xmlData", value);
  outer.stringValueForXQuery("//r/@a", value);
  std::string xml;
  EXPECT_TRUE(outer.getXMLString(xml));
}

TEST_F(XMLParserTest, CreatedElementMovedElsewhereIsNotFreedTwice) {
  XMLParser target;
  ASSERT_TRUE(target.initWithXMLString("<result/>"));
  void* root = nullptr;
  ASSERT_TRUE(target.getRootNode(root));
  {
    // This parser has no document, so it owns the created element itself until the element is
    // moved. The move must pass ownership to the target; otherwise both parsers would free the
    // element when they are destroyed.
    XMLParser maker;
    void* made = nullptr;
    ASSERT_TRUE(maker.createNodeWithNameAndValue("status", "0", made));
    ASSERT_TRUE(maker.addChildToNode("detail", "d", made));
    ASSERT_TRUE(target.addChildToNode(made, root));
  }
  std::string xml;
  ASSERT_TRUE(target.getXMLString(xml));
  EXPECT_EQ(ValueIn(xml, "//result/status/detail"), "d");
}

// A node cannot go below itself or one of its descendants, since the tree would then contain a
// loop and be cut off from the root. An attribute cannot become a child.
TEST_F(XMLParserTest, AddChildRefusesCyclesAndAttributes) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<a id=\"1\"><b><c/></b></a>"));
  void* a = parser.getNodeForXQuery("//a");
  void* b = parser.getNodeForXQuery("//b");
  void* c = parser.getNodeForXQuery("//c");
  void* id = parser.getNodeForXQuery("//a/@id");
  ASSERT_TRUE(a && b && c && id);

  EXPECT_FALSE(parser.addChildToNode(b, b));
  EXPECT_FALSE(parser.addChildToNode(a, c));
  EXPECT_FALSE(parser.addChildToNode(b, c));
  EXPECT_FALSE(parser.addChildToNode(id, c));

  // The refused calls must leave the tree as it was. A move that detached the node before checking
  // would lose it here.
  EXPECT_TRUE(parser.nodeExistsXQuery("/a/b/c"));
  EXPECT_TRUE(parser.nodeExistsXQuery("/a/@id"));
  // Moving an attached node upwards in the same document is allowed, because a is not below c.
  EXPECT_TRUE(parser.addChildToNode(c, a));
  EXPECT_TRUE(parser.nodeExistsXQuery("/a/c"));
}

// The parser has no document, yet no line complains about that: building operations look at the
// node they are given.
TEST_F(XMLParserTest, NullArgumentsOfBuildingOperations) {
  XMLParser parser;
  EXPECT_FALSE(parser.addChildToNode(nullptr, nullptr));
  // This overload creates the node first and hands it back through the creating operation's check,
  // so the second message names that operation.
  EXPECT_FALSE(parser.addChildToNode("x", "1", nullptr));
  EXPECT_FALSE(parser.addAttributeToNode(nullptr, "a", "b"));
  // Deleting nothing counts as success, although a line is logged.
  EXPECT_TRUE(parser.deleteNode(nullptr));
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Error in addChildToNode, newNode or node is null!",
                            "Error in createNodeWithNameAndValue, node is null!",
                            "Error in addAttributeToNode, node is null!",
                            "Error in deleteNode, node is null!",
                        }));
}

TEST_F(XMLParserTest, StringValueQueries) {
  XMLParser parser;
  ASSERT_TRUE(
      parser.initWithXMLString("<r><e>one<i>two</i></e><e>three</e><empty/><n a=\"v\"/></r>"));

  std::string value = "kept";
  // No match is a failure for the single-value query and leaves the output unchanged. The invalid
  // query below behaves the same way.
  EXPECT_FALSE(parser.stringValueForXQuery("//missing", value));
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(Logged(20, "Node count < 0 in stringValueForXQuery for query - //missing"));
  EXPECT_FALSE(parser.stringValueForXQuery("//[", value));
  EXPECT_EQ(value, "kept");

  // Two elements match and the first is taken. Its value joins the text of all levels below it,
  // "one" and "two".
  EXPECT_TRUE(parser.stringValueForXQuery("//e", value));
  EXPECT_EQ(value, "onetwo");
  // An empty element is a match with an empty value, so this succeeds where a missing node does
  // not.
  EXPECT_TRUE(parser.stringValueForXQuery("//empty", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(parser.stringValueForXQuery("//n/@a", value));
  EXPECT_EQ(value, "v");

  std::vector<std::string> values{"before"};
  int count = -1;
  // Values are appended to the vector, while the count covers this query alone: 2, though the
  // vector holds 3.
  EXPECT_TRUE(parser.stringValueListForXQuery("//e", values, &count));
  EXPECT_EQ(values, (std::vector<std::string>{"before", "onetwo", "three"}));
  EXPECT_EQ(count, 2);
  // For the list query no match is a valid result with a count of 0, unlike the single-value
  // query.
  EXPECT_TRUE(parser.stringValueListForXQuery("//missing", values, &count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(parser.nodeExistsXQuery("//empty"));
  EXPECT_FALSE(parser.nodeExistsXQuery("//missing"));
}

// The shared document check logs the first line of each pair, and the operation adds its own with
// the query. The node list query also sets the count to 0, so a caller that loops up to it does
// nothing.
TEST_F(XMLParserTest, QueriesWithoutDocumentLogBothLines) {
  XMLParser parser;
  std::string value = "kept";
  EXPECT_FALSE(parser.stringValueForXQuery("//a", value));
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(parser.getNodeForXQuery("//a"), nullptr);
  int count = 7;
  EXPECT_EQ(parser.getNodeListForXQuery("//a", &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "XML Not initialized",
                            "Error in stringValueForXQuery for query - //a",
                            "XML Not initialized",
                            "Error in getNodeForXQuery for query - //a",
                            "XML Not initialized",
                            "Error in getNodeListForXQuery for query - //a",
                        }));
}

struct LineCase {
  const char* name;
  // Makes the call and checks its results. The lines it logs are compared afterwards by the test
  // that runs the table.
  std::function<void(XMLParser&)> call;
  std::vector<std::string> messages;
};

// Every operation that needs a document, on a parser without one: its exact
// DEBUG lines, in order.
TEST_F(XMLParserTest, OperationsWithoutDocumentLogTheirLines) {
  const std::string none = "XML Not initialized";
  // A real node of another parser: the document check comes before any use.
  XMLParser other;
  // A valid handle shows that the refusal comes from the missing document and not from the node.
  // This parser lives until the end of the test, so the handle stays valid for the whole table.
  ASSERT_TRUE(other.initWithXMLString("<r a=\"1\"><c/></r>"));
  void* someNode = nullptr;
  ASSERT_TRUE(other.getRootNode(someNode));
  // Most operations log the general line and then their own. getRootNode logs its own line alone,
  // and isInvalidAccess the general one alone. The literal texts are what is fixed here:
  // getNodeTag, for instance, is expected to log the text that names getMapOfNode.
  const LineCase cases[] = {
      {"nodeExistsXQuery",
       [](XMLParser& p) { EXPECT_FALSE(p.nodeExistsXQuery("//a")); },
       {none, "Error in nodeExistsXQuery for query - //a"}},
      {"stringValueListForXQuery",
       [](XMLParser& p) {
         std::vector<std::string> values;
         int count = 5;
         EXPECT_FALSE(p.stringValueListForXQuery("//a", values, &count));
         // Without a document this query leaves the count alone, whereas getNodeListForXQuery sets
         // it to 0.
         EXPECT_EQ(count, 5);
       },
       {none, "Error in stringValueListForXQuery - //a"}},
      {"getNodeAtIndexFromNodeList",
       [someNode](XMLParser& p) { EXPECT_EQ(p.getNodeAtIndexFromNodeList(someNode, 0), nullptr); },
       {none, "Error in getNodeAtIndexFromNodeList"}},
      {"getNodeValueAtIndexFromNodeList",
       [someNode](XMLParser& p) {
         std::string value = "kept";
         EXPECT_FALSE(p.getNodeValueAtIndexFromNodeList(someNode, 0, value));
         EXPECT_EQ(value, "kept");
       },
       {none, "Error in getNodeAtIndexFromNodeList"}},
      {"getNodeTag",
       [someNode](XMLParser& p) {
         std::string tag = "kept";
         EXPECT_FALSE(p.getNodeTag(someNode, tag));
         EXPECT_EQ(tag, "kept");
       },
       {none, "Error in getMapOfNode"}},
      {"getXMLStringOfNode",
       [someNode](XMLParser& p) {
         std::string xml;
         EXPECT_FALSE(p.getXMLStringOfNode(someNode, xml));
       },
       {none, "Error invalid access in getNodeXMLStringOfNode"}},
      {"getNodeXMLString",
       [someNode](XMLParser& p) {
         std::string xml;
         EXPECT_FALSE(p.getNodeXMLString(someNode, xml));
       },
       {none, "Error in getNodeXMLString"}},
      {"getNodeFirstChildString",
       [someNode](XMLParser& p) {
         std::string xml;
         EXPECT_FALSE(p.getNodeFirstChildString(someNode, xml));
       },
       {none, "Error in getNodeFirstChildString"}},
      {"getMapFromNode",
       [someNode](XMLParser& p) { EXPECT_TRUE(p.getMapFromNode(someNode).empty()); },
       {none, "Error in getMapFromNode"}},
      {"getMapOfNode",
       [someNode](XMLParser& p) { EXPECT_TRUE(p.getMapOfNode(someNode).empty()); },
       {none, "Error in getMapOfNode"}},
      {"getAttrsMapOfNode",
       [someNode](XMLParser& p) { EXPECT_TRUE(p.getAttrsMapOfNode(someNode).empty()); },
       {none, "Error in getMapFromNode"}},
      {"getRootNode",
       [](XMLParser& p) {
         void* root = nullptr;
         EXPECT_FALSE(p.getRootNode(root));
       },
       {"Error in getRootNode"}},
      {"isInvalidAccess", [](XMLParser& p) { EXPECT_TRUE(p.isInvalidAccess()); }, {none}},
  };
  for (const LineCase& line : cases) {
    SCOPED_TRACE(line.name);
    // Also removes what an earlier row logged, so each comparison sees the lines of one call.
    vorbtest::ClearCapturedLines();
    XMLParser parser;
    line.call(parser);
    EXPECT_EQ(Messages(), line.messages);
    for (const LogLine& captured : CapturedLines()) EXPECT_EQ(captured.level, 20);
  }
}

// The node operations with a document and a null node.
TEST_F(XMLParserTest, NullNodeOperationsLogTheirLines) {
  // With a document loaded the general line is absent and one line about the node remains. The
  // last row passes a real element whose only child is a comment: the call fails, keeps the output
  // and logs nothing.
  const LineCase cases[] = {
      {"getNodeTag",
       [](XMLParser& p) {
         std::string tag;
         EXPECT_FALSE(p.getNodeTag(nullptr, tag));
       },
       {"getMapFromNode ... node is null"}},
      {"getXMLStringOfNode",
       [](XMLParser& p) {
         std::string xml;
         EXPECT_FALSE(p.getXMLStringOfNode(nullptr, xml));
       },
       {"Error in getNodeXMLString, node is null"}},
      {"getNodeXMLString",
       [](XMLParser& p) {
         std::string xml;
         EXPECT_FALSE(p.getNodeXMLString(nullptr, xml));
       },
       {"Error in getNodeXMLString, node is null"}},
      {"getNodeFirstChildString",
       [](XMLParser& p) {
         std::string xml;
         EXPECT_FALSE(p.getNodeFirstChildString(nullptr, xml));
       },
       {"Error in getNodeFirstChildString, node is null!"}},
      {"getMapOfNode",
       [](XMLParser& p) { EXPECT_TRUE(p.getMapOfNode(nullptr).empty()); },
       {"getMapFromNode ... node is null"}},
      {"getAttrsMapOfNode",
       [](XMLParser& p) { EXPECT_TRUE(p.getAttrsMapOfNode(nullptr).empty()); },
       {"getMapFromNode ... node is null"}},
      {"getNodeXMLString of comments only",
       [](XMLParser& p) {
         std::string xml = "kept";
         EXPECT_FALSE(p.getNodeXMLString(p.getNodeForXQuery("//c"), xml));
         EXPECT_EQ(xml, "kept");
       },
       {}},
  };
  for (const LineCase& line : cases) {
    SCOPED_TRACE(line.name);
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString("<r><c><!--only--></c></r>"));
    // Comes after the document is loaded, so the expected lists hold just the lines of the call.
    vorbtest::ClearCapturedLines();
    line.call(parser);
    EXPECT_EQ(Messages(), line.messages);
    for (const LogLine& captured : CapturedLines()) EXPECT_EQ(captured.level, 20);
  }
}

// Evaluation errors: the list query warns with its own text, the node list
// query logs its text at DEBUG; neither touches the count given.
TEST_F(XMLParserTest, QueryEvaluationErrorsLogTheirLines) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<r><a>1</a></r>"));
  vorbtest::ClearCapturedLines();
  std::vector<std::string> values{"before"};
  int count = 9;
  EXPECT_FALSE(parser.stringValueListForXQuery("//[", values, &count));
  // The failed list query leaves both the count and the vector as they were.
  EXPECT_EQ(count, 9);
  EXPECT_EQ(values, std::vector<std::string>{"before"});
  ASSERT_EQ(CapturedLines().size(), 1u);
  EXPECT_EQ(CapturedLines()[0].level, 40);
  // The format is compared because the second argument is the query engine's own error text, which
  // differs between versions.
  EXPECT_EQ(CapturedLines()[0].format,
            "Node count < 0 in getNodeForXQuery for query - %s. or got error %s");

  vorbtest::ClearCapturedLines();
  EXPECT_EQ(parser.getNodeListForXQuery("//[", &count), nullptr);
  // The node list query resets the count to 0 on an error, where the query above left it at 9.
  EXPECT_EQ(count, 0);
  ASSERT_EQ(CapturedLines().size(), 1u);
  EXPECT_EQ(CapturedLines()[0].level, 20);
  EXPECT_EQ(CapturedLines()[0].format,
            "Node Not found in getNodeListForXQuery for query - %s - err( %s )");
  const std::string expectedStart =
      "Node Not found in getNodeListForXQuery for query - //[ - err( ";
  // Compares just the beginning; what follows inside the brackets is the engine's text.
  EXPECT_EQ(CapturedLines()[0].message.compare(0, expectedStart.size(), expectedStart), 0);

  vorbtest::ClearCapturedLines();
  EXPECT_FALSE(parser.nodeExistsXQuery("//missing"));
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Node count < 0 in nodeExistsXQuery for query - //missing"});
}

TEST_F(XMLParserTest, SetValueChecksDocumentBeforeQuery) {
  XMLParser empty;
  // Both conditions fail here, a missing document and an empty query. The single line expected
  // shows that the document is checked first.
  EXPECT_FALSE(empty.setValueForXQuery("", "v"));
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"setValueForXQuery...XMLParser not initialized"}));

  vorbtest::ClearCapturedLines();
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<a/>"));
  EXPECT_FALSE(parser.setValueForXQuery("", "v"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"setValueForXQuery...invalid arguments"}));
  EXPECT_FALSE(parser.setValueForXQuery("//b", "v"));
  // Searches for the line instead of comparing the complete log, because looking up the node may
  // log a line of its own.
  EXPECT_TRUE(Logged(40, "setValueForXQuery...no node for XQuery"));
}

TEST_F(XMLParserTest, NodeListIndexBounds) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<r><i>0</i><i>1</i></r>"));
  int count = 0;
  void* list = parser.getNodeListForXQuery("//i", &count);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 2);
  std::string value;
  EXPECT_TRUE(parser.getNodeValueAtIndexFromNodeList(list, 1, value));
  EXPECT_EQ(value, "1");

  // Indexes count from 0, so with two nodes 2 is the first one past the end. A negative index has
  // to be caught separately from the upper bound.
  for (int index : {2, -1}) {
    vorbtest::ClearCapturedLines();
    EXPECT_EQ(parser.getNodeAtIndexFromNodeList(list, index), nullptr);
    ASSERT_EQ(CapturedLines().size(), 1u);
    EXPECT_EQ(CapturedLines().front().format,
              "Error in getNodeAtIndexFromNodeList, invalid index - %d ");
    // The blank at the end belongs to the logged format.
    EXPECT_EQ(
        CapturedLines().front().message,
        "Error in getNodeAtIndexFromNodeList, invalid index - " + std::to_string(index) + " ");
  }
  vorbtest::ClearCapturedLines();
  EXPECT_EQ(parser.getNodeAtIndexFromNodeList(nullptr, 0), nullptr);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Error in getNodeAtIndexFromNodeList, QXNodeList is NULL"}));
  // No match gives a null list together with a count of 0, so callers have to check the pointer
  // before they index.
  EXPECT_EQ(parser.getNodeListForXQuery("//missing", &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(XMLParserTest, ChildrenListLeavesOutComments) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<r><!-- c --><a/>text<b/></r>"));
  void* root = nullptr;
  ASSERT_TRUE(parser.getRootNode(root));
  vorbtest::ClearCapturedLines();
  // Without a place for the count the call gives no list, and it does so without logging.
  EXPECT_EQ(parser.getChildrenNodeList(root, nullptr), nullptr);
  EXPECT_TRUE(CapturedLines().empty());

  int count = -1;
  void* list = parser.getChildrenNodeList(root, &count);
  ASSERT_NE(list, nullptr);
  // The two elements and the text between them. The comment is not counted, so index 2 is b; with
  // the comment in the list it would be the text.
  EXPECT_EQ(count, 3);
  std::string tag;
  EXPECT_TRUE(parser.getNodeTag(parser.getNodeAtIndexFromNodeList(list, 2), tag));
  EXPECT_EQ(tag, "b");
  EXPECT_EQ(parser.getChildrenNodeList(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
}

// The map is built from child elements. Comments and loose text between them have no name to use
// as a key. When a name repeats, the first value stays, so a later userName cannot override an
// earlier one.
TEST_F(XMLParserTest, MapFromNodeSkipsCommentsAndTextAndKeepsFirstOfRepeatedNames) {
  XMLParser parser;
  ASSERT_TRUE(
      parser.initWithXMLString("<zelArgs><!-- note --><userName>first</userName>loose text"
                               "<password>p</password><userName>second</userName></zelArgs>"));
  void* root = nullptr;
  ASSERT_TRUE(parser.getRootNode(root));
  EXPECT_EQ(parser.getMapFromNode(root),
            (std::map<std::string, std::string>{{"password", "p"}, {"userName", "first"}}));
  EXPECT_TRUE(parser.getMapFromNode(nullptr).empty());
  EXPECT_TRUE(Logged(20, "getMapFromNode ... node is null"));
}

TEST_F(XMLParserTest, AttributeAndOwnMaps) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<r a=\"1\" b=\"2\">v<!--c--></r>"));
  void* root = nullptr;
  ASSERT_TRUE(parser.getRootNode(root));
  // Attribute names map to their values, whereas getMapOfNode gives the element's own name and
  // text. The comment adds nothing to that text.
  EXPECT_EQ(parser.getAttrsMapOfNode(root),
            (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(parser.getMapOfNode(root), (std::map<std::string, std::string>{{"r", "v"}}));
  int count = 0;
  void* children = parser.getChildrenNodeList(root, &count);
  ASSERT_EQ(count, 1);
  // The one child left is the text "v". It is not an element, so its map is empty.
  EXPECT_TRUE(parser.getMapOfNode(parser.getNodeAtIndexFromNodeList(children, 0)).empty());
  // The value is given unescaped. The ampersand has to be escaped on writing, or the second parser
  // could not read the text.
  ASSERT_TRUE(parser.addAttributeToNode(root, "c", "x&y"));
  std::string xml;
  ASSERT_TRUE(parser.getXMLString(xml));
  EXPECT_EQ(ValueIn(xml, "/r/@c"), "x&y");
}

// Line breaks and blanks stand before the embedded element. They must not be taken for the first
// child, or the caller would get blank text instead of the document.
TEST_F(XMLParserTest, FirstChildMarkupTakesOutEmbeddedDocument) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString(
      "<command>\n  <xmlData>\n    <zelArgs>\n      <sessionID>S</sessionID>\n    </zelArgs>\n"
      "  </xmlData>\n  <text>a&amp;b</text>\n</command>\n"));
  std::string embedded;
  ASSERT_TRUE(
      parser.getNodeFirstChildString(parser.getNodeForXQuery("//command/xmlData"), embedded));
  EXPECT_EQ(ValueIn(embedded, "/zelArgs/sessionID"), "S");

  std::string text;
  ASSERT_TRUE(parser.getNodeFirstChildString(parser.getNodeForXQuery("//command/text"), text));
  // The result is markup, so the ampersand comes back escaped, unlike in the string value queries.
  EXPECT_EQ(text, "a&amp;b");

  vorbtest::ClearCapturedLines();
  // A text node has no children, so there is nothing to return even though the node itself is
  // valid.
  EXPECT_FALSE(parser.getNodeFirstChildString(parser.getNodeForXQuery("//sessionID/text()"), text));
  EXPECT_TRUE(Logged(20, "Error in getNodeFirstChildString, curNode is null!"));
}

TEST_F(XMLParserTest, NodeMarkupSkipsLeadingComments) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<r><a><!--c--><b>1</b></a><e/></r>"));
  std::string xml;
  ASSERT_TRUE(parser.getNodeXMLString(parser.getNodeForXQuery("//a"), xml));
  // The result has to be a document of its own with b as its root. A comment returned in its place
  // could not be parsed.
  EXPECT_EQ(ValueIn(xml, "/b"), "1");
  vorbtest::ClearCapturedLines();
  EXPECT_FALSE(parser.getNodeXMLString(parser.getNodeForXQuery("//e"), xml));
  // An element with no children at all logs this line, while one that holds just comments fails
  // silently.
  EXPECT_TRUE(Logged(20, "Error in getNodeXMLString, current node is null"));
}

TEST_F(XMLParserTest, BuildingWorksWithoutDocument) {
  XMLParser parser;
  void* element = nullptr;
  ASSERT_TRUE(parser.createNodeWithNameAndValue("status", "0", element));
  ASSERT_NE(element, nullptr);
  void* child = nullptr;
  // The overload with a fourth argument hands back the new child, so it can be used further
  // without a query.
  EXPECT_TRUE(parser.addChildToNode("detail", "d", element, child));
  EXPECT_NE(child, nullptr);
  EXPECT_TRUE(parser.deleteNode(child));

  std::string xml = "kept";
  EXPECT_FALSE(parser.getXMLString(xml));
  EXPECT_EQ(xml, "kept");
  EXPECT_TRUE(Logged(20, "Error in getXMLString"));
  // An address that is never followed. It shows that the failed call does not write to its
  // argument, not even a null.
  void* root = reinterpret_cast<void*>(1);
  EXPECT_FALSE(parser.getRootNode(root));
  EXPECT_EQ(root, reinterpret_cast<void*>(1));
}

// Deleting takes the node out of the tree but keeps its memory, so the handle can still be read.
// Deleting it again is harmless and reports success.
TEST_F(XMLParserTest, DeletedNodeLeavesDocument) {
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString("<r><a>1</a><b>2</b></r>"));
  void* a = parser.getNodeForXQuery("//a");
  ASSERT_TRUE(parser.deleteNode(a));
  EXPECT_FALSE(parser.nodeExistsXQuery("//a"));
  EXPECT_TRUE(parser.deleteNode(a));
  std::string tag;
  EXPECT_TRUE(parser.getNodeTag(a, tag));
  EXPECT_EQ(tag, "a");
}

TEST_F(XMLParserTest, ExternalEntitiesAndDtdsAreNeverRead) {
  const std::string folder = vorbtest::MakeTempDir("xxe");
  const std::string secret = folder + "/secret.txt";
  const std::string dtd = folder + "/outside.dtd";
  vorbtest::WriteFile(secret, "TOPSECRET");
  // The outside DTD defines an entity that would pull in the secret file, so reading the DTD could
  // lead to the secret in a second step.
  vorbtest::WriteFile(dtd, "<!ENTITY leak SYSTEM \"file://" + secret + "\">");

  // Without the non-blocking flag the read at the end would wait for an event that is not supposed
  // to come. The watch is added after both files are written, so the test's own opening of them is
  // not recorded.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_ACCESS), 0);

  // The ways to name an outside file, in order: a general entity, the DTD of the document, a
  // parameter entity, an XInclude element and a catalog instruction.
  const std::vector<std::string> payloads = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r><v>&x;</v></r>",
      "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r><v>&leak;</v></r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><r><v>&leak;</v></r>",
      "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><v><xi:include href=\"file://" + secret +
          "\" parse=\"text\"/></v></r>",
      "<?oasis-xml-catalog catalog=\"file://" + dtd +
          "\"?><!DOCTYPE r PUBLIC \"-//Zorvan//Test//EN\" \"outside.dtd\"><r><v>&leak;</v></r>",
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload);
    XMLParser parser;
    // A payload may be refused or accepted. What counts is that an accepted one shows the secret
    // neither in a value nor in the written text.
    if (parser.initWithXMLString(payload)) {
      std::string value;
      parser.stringValueForXQuery("//v", value);
      EXPECT_EQ(value.find("TOPSECRET"), std::string::npos);
      std::string xml;
      ASSERT_TRUE(parser.getXMLString(xml));
      EXPECT_EQ(xml.find("TOPSECRET"), std::string::npos);
    }
  }
  XMLParser first;
  // Declaring and using an outside entity is not an error in itself. This also makes sure that at
  // least one payload gets past the parse, so the checks above are not skipped throughout.
  EXPECT_TRUE(first.initWithXMLString(payloads[0]));

  char events[4096];
  // With no event waiting the read fails. Even one opened or read file would give a positive
  // length, including one whose content was then thrown away.
  EXPECT_LT(read(watch, events, sizeof events), 0) << "a file in the folder was opened";
  close(watch);
}

// The same kinds of reference, pointing at a server on the loopback: none of
// them makes the parser connect, whether the text comes as a string or from a
// file. (The server records a request before it closes the connection, so
// one made during a parse is recorded when the parse returns.)
TEST_F(XMLParserTest, ExternalReferencesNeverReachTheNetwork) {
  vorbtest::ScriptedHTTPServer server;
  // If the server were not running, the request count of 0 below would prove nothing.
  ASSERT_TRUE(server.listening());
  const std::string url = server.url();
  // The same routes as for files, and one more: a notation with an unparsed entity named by an
  // attribute.
  const std::vector<std::string> payloads = {
      "<!DOCTYPE r SYSTEM \"" + url + "/outside.dtd\"><r><v>&leak;</v></r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "/entity\">]><r><v>&x;</v></r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "/parameter\"> %p;]><r><v>&leak;</v></r>",
      "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><v><xi:include href=\"" + url +
          "/include\" parse=\"text\"/></v></r>",
      "<?oasis-xml-catalog catalog=\"" + url +
          "/catalog\"?><!DOCTYPE r PUBLIC "
          "\"-//Zorvan//Test//EN\" \"" +
          url + "/public.dtd\"><r><v>&leak;</v></r>",
      "<!DOCTYPE r [<!NOTATION n SYSTEM \"" + url + "/notation\"><!ENTITY u SYSTEM \"" + url +
          "/unparsed\" NDATA n><!ATTLIST r a ENTITY #IMPLIED>]><r a=\"u\"><v/></r>",
  };
  const std::string path = vorbtest::MakeTempDir("network") + "/payload.xml";
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload);
    XMLParser fromString;
    if (fromString.initWithXMLString(payload)) {
      std::string value;
      fromString.stringValueForXQuery("//v", value);
      std::string xml;
      fromString.getXMLString(xml);
    }
    vorbtest::WriteFile(path, payload);
    XMLParser fromFile;
    // A file takes a different way in than a string, so the same payload has to be tried through
    // both.
    if (fromFile.initWithXMLPath(path)) {
      std::string value;
      fromFile.stringValueForXQuery("//v", value);
    }
    // Checked inside the loop, so that a failure is reported with the payload that caused it.
    EXPECT_EQ(server.RequestCount(), 0u);
  }
}

// A small text that refers to a large entity many times would read back as
// gigabytes; it is refused as a parse error. Entities of a sensible size stay.
TEST_F(XMLParserTest, RefusesEntityExpansionFarBeyondTheText) {
  // The entity has 50,000 characters and is used 30,000 times, which makes 1.5 billion characters
  // out of a text of about 140,000.
  std::string flood = "<!DOCTYPE r [<!ENTITY a \"" + std::string(50000, 'x') + "\">]><r>";
  for (int i = 0; i < 30000; ++i) flood += "&a;";
  flood += "</r>";
  XMLParser parser;
  EXPECT_FALSE(parser.initWithXMLString(flood));
  EXPECT_FALSE(parser.isInitialized());

  const std::string path = vorbtest::MakeTempDir("flood") + "/flood.xml";
  vorbtest::WriteFile(path, flood);
  EXPECT_FALSE(XMLParser().initWithXMLPath(path));

  XMLParser modest;
  // The refusal must depend on the amount of expansion, not on entities being used at all.
  ASSERT_TRUE(modest.initWithXMLString(
      "<!DOCTYPE r [<!ENTITY co \"Zorvan Systems\">]><r><v>&co; &co;</v></r>"));
  std::string value;
  ASSERT_TRUE(modest.stringValueForXQuery("//v", value));
  EXPECT_EQ(value, "Zorvan Systems Zorvan Systems");
}

// The parser underneath checks one element's attributes pairwise: 200,000 of
// them (2.3 MB) would take minutes. Such a text is refused before it is parsed,
// as a parse error with its position; a file too.
TEST_F(XMLParserTest, RefusesAnElementWithMoreThan4096AttributesAtOnce) {
  std::string flood = "<r>\n<e";
  for (int i = 0; i < 200000; ++i) flood += " a" + std::to_string(i) + "=\"v\"";
  flood += "/></r>";
  const auto started = std::chrono::steady_clock::now();
  XMLParser parser;
  EXPECT_FALSE(parser.initWithXMLString(flood));
  // A generous bound, far below the minutes a full parse would take. It separates the early
  // refusal from a late one even on a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(parser.isInitialized());
  // The 4,097th attribute starts at this column of the second line.
  std::string first4096;
  for (int i = 0; i < 4096; ++i) first4096 += " a" + std::to_string(i) + "=\"v\"";
  const std::string position =
      "code 111, line 2, column " + std::to_string(2 + first4096.size() + 2);
  EXPECT_TRUE(Logged(20, "Error in initWithXMLString, error description - " + position))
      << ::testing::PrintToString(Messages());

  const std::string path = vorbtest::MakeTempDir("attributes") + "/flood.xml";
  vorbtest::WriteFile(path, flood);
  EXPECT_FALSE(XMLParser().initWithXMLPath(path));
}

// A text is read as UTF-8 from its first byte: one that starts as EBCDIC
// ("<?xm" in code page 037) is not read in that code page, where its markup
// would reach the parser unseen by the attribute count.
TEST_F(XMLParserTest, ReadsATextAsUtf8EvenWhenItStartsLikeEbcdic) {
  std::string text = "<?xml version='1.0' encoding='IBM037'?><r";
  // More than the 4096 allowed, so decoding the text in its declared code page without counting
  // would let the flood through.
  for (int i = 0; i < 5000; ++i) text += " a" + std::to_string(i) + "='v'";
  text += "/>";
  static const std::pair<char, unsigned char> kCodePage037[] = {
      {'<', 0x4C}, {'?', 0x6F}, {'>', 0x6E}, {'/', 0x61}, {'=', 0x7E}, {'\'', 0x7D}, {' ', 0x40},
      {'.', 0x4B}, {'a', 0x81}, {'c', 0x83}, {'d', 0x84}, {'e', 0x85}, {'g', 0x87},  {'i', 0x89},
      {'l', 0x93}, {'m', 0x94}, {'n', 0x95}, {'o', 0x96}, {'r', 0x99}, {'s', 0xA2},  {'v', 0xA5},
      {'x', 0xA7}, {'B', 0xC2}, {'I', 0xC9}, {'M', 0xD4}};
  std::string ebcdic;
  for (char c : text) {
    unsigned char code = 0;
    // The digits lie in one run and are calculated; the other characters come from the table.
    if (c >= '0' && c <= '9') code = static_cast<unsigned char>(0xF0 + (c - '0'));
    for (const auto& entry : kCodePage037)
      if (entry.first == c) code = entry.second;
    // A character missing from the table stops the test. Otherwise a zero byte would spoil the
    // text, and it would be refused for the wrong reason.
    ASSERT_NE(code, 0) << c;
    ebcdic += static_cast<char>(code);
  }
  XMLParser parser;
  // Read as UTF-8, the first byte 0x4C is the letter "L" and not "<", so there is no markup at the
  // start and the parse fails.
  EXPECT_FALSE(parser.initWithXMLString(ebcdic));
  EXPECT_FALSE(parser.isInitialized());

  XMLParser plain;
  // The counterpart that must work: UTF-8 with its byte-order mark and a two-byte letter.
  EXPECT_TRUE(plain.initWithXMLString("\xEF\xBB\xBF<r a=\"\xC3\xA9\"/>"));
  std::string value;
  ASSERT_TRUE(plain.stringValueForXQuery("/r/@a", value));
  EXPECT_EQ(value, "\xC3\xA9");
}

// The bytes of `text` in UTF-16, little- or big-endian.
std::string Utf16Bytes(const std::u16string& text, bool littleEndian) {
  std::string bytes;
  for (char16_t unit : text) {
    // Each 16-bit unit is split into two bytes. U+4E3E becomes 3E 4E in little-endian order, and
    // 3E on its own is the ">" sign.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += littleEndian ? low : high;
    bytes += littleEndian ? high : low;
  }
  return bytes;
}

// A UTF-16 text is read by its characters: one with a byte-order mark or
// without, and one whose attribute names hold U+4E3E, a character with the
// byte of ">" in it, which must not hide the attributes after it.
TEST_F(XMLParserTest, ReadsUtf16TextsByTheirCharacters) {
  // Both byte orders, once with a mark and once with just the declaration, where the order has to
  // be found from the first bytes. The letter comes back as UTF-8 in each case.
  for (const auto& [text, littleEndian] :
       {std::pair<std::u16string, bool>{u"\uFEFF<r a=\"\u00E9\"/>", true},
        {u"\uFEFF<r a=\"\u00E9\"/>", false},
        {u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00E9\"/>", true},
        {u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00E9\"/>", false}}) {
    XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(Utf16Bytes(text, littleEndian)))
        << littleEndian << ::testing::PrintToString(Messages());
    std::string value;
    ASSERT_TRUE(parser.stringValueForXQuery("/r/@a", value));
    EXPECT_EQ(value, "\xC3\xA9");
  }

  std::u16string flood = u"\uFEFF<r";
  for (int i = 0; i < 5000; ++i) {
    std::string name = " a\x01" + std::to_string(i) + "='v'";
    // A char cannot hold U+4E3E, so the byte 0x01 marks its place in the name and is exchanged
    // here.
    for (char c : name) flood += c == '\x01' ? u'\u4E3E' : static_cast<char16_t>(c);
  }
  flood += u"/>";
  XMLParser parser;
  // A scan working on single bytes would take the 3E in each name for the end of the tag and miss
  // the rest. Counted by characters, the 5000 attributes are over the limit.
  EXPECT_FALSE(parser.initWithXMLString(Utf16Bytes(flood, true)));
  // The mark is dropped; "<r", then 4,096 attributes of 9 UTF-8 bytes and
  // their digits, then the blank before the 4,097th.
  const size_t digits = 10 * 1 + 90 * 2 + 900 * 3 + 3096 * 4;
  EXPECT_TRUE(
      Logged(20, "Error in initWithXMLString, error description - code 111, line 1, column " +
                     std::to_string(2 + 4096 * 9 + digits + 2)))
      << ::testing::PrintToString(Messages());
}

TEST_F(XMLParserTest, QuotedMarkupCommentsAndSubsetDoNotCountAsAttributes) {
  std::string many;
  // 5000 on purpose, above the limit of 4096: counting any one of the three places they are put
  // into would refuse the text.
  for (int i = 0; i < 5000; ++i) many += " b" + std::to_string(i) + "='x'";
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!-- <x" + many +
                           "> --><!ENTITY co \"Zorvan\">]>\n<r a=\"1 > 0\" b='x=y'><!--" + many +
                           "--><![CDATA[<x" + many + ">]]><v c=\"/>\">&co;</v></r>";
  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLString(text)) << ::testing::PrintToString(Messages());
  std::string value;
  // The values show that the quoted ">" and "=" were taken as text by the parser as well as by the
  // count.
  ASSERT_TRUE(parser.stringValueForXQuery("/r/@a", value));
  EXPECT_EQ(value, "1 > 0");
  ASSERT_TRUE(parser.stringValueForXQuery("/r/@b", value));
  EXPECT_EQ(value, "x=y");
  ASSERT_TRUE(parser.stringValueForXQuery("//v", value));
  EXPECT_EQ(value, "Zorvan");
}

TEST_F(XMLParserTest, ReadsAndWritesFiles) {
  const std::string folder = vorbtest::MakeTempDir("files");
  const std::string path = folder + "/doc.xml";
  // The file declares a single-byte encoding and holds the letter as the byte FC. Reading a file
  // has to follow that declaration, and values come out as UTF-8.
  vorbtest::WriteFile(path,
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><v>J\xfcrgen</v></r>");

  XMLParser parser;
  ASSERT_TRUE(parser.initWithXMLPath(path));
  std::string value;
  ASSERT_TRUE(parser.stringValueForXQuery("//v", value));
  EXPECT_EQ(value, "J\xc3\xbcrgen");
  // The rule of one document per parser holds for files too, with a log text slightly different
  // from the one for strings.
  EXPECT_FALSE(parser.initWithXMLPath(path));
  EXPECT_TRUE(
      Logged(40, "Error Description : XML is already initialized, trying to initilize again."));

  const std::string written = folder + "/written.xml";
  EXPECT_FALSE(parser.writeXMLToFilePathInUTF8(""));
  ASSERT_TRUE(parser.writeXMLToFilePathInUTF8(written));
  const std::string bytes = vorbtest::ReadFile(written);
  // Looks at the raw bytes: the letter must have been written in UTF-8, not in the encoding of the
  // file it came from.
  EXPECT_NE(bytes.find("J\xc3\xbcrgen"), std::string::npos);
  EXPECT_EQ(ValueIn(bytes, "//v"), "J\xc3\xbcrgen");
  // A parser without a document has nothing to write and refuses, even though the path is a good
  // one.
  EXPECT_FALSE(XMLParser().writeXMLToFilePathInUTF8(written));
}

TEST_F(XMLParserTest, UnreadableFileLogsPathAndReason) {
  const std::string missing = vorbtest::MakeTempDir("missing") + "/none.xml";
  XMLParser parser;
  EXPECT_FALSE(parser.initWithXMLPath(missing));
  // Two lines in this order: first the path, then the reason given by the system. A read error is
  // reported here, so no parse error may follow.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "ERROR invalid xml file path. Could not read data from path " + missing,
                            "Error Description No such file or directory",
                        }));
  EXPECT_FALSE(parser.isInitialized());
}

}  // namespace
