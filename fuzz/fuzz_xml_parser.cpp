// Arbitrary bytes as an XML text for XMLParser, then the queries and moves the
// applet makes: field queries, the root's children as a map, the embedded
// document of a message, a node list, and the root moved into a second
// parser's document that outlives the first.
#include <cstddef>
#include <cstdint>
#include <string>

#include "utils/xml/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  VORBUtils::XMLParser outer;
  outer.initWithXMLString("<command><xmlData/></command>");
  {
    VORBUtils::XMLParser parser;
    if (!parser.initWithXMLString(text)) return 0;
    std::string value;
    parser.stringValueForXQuery("//sessionID", value);
    parser.stringValueForXQuery("//zelArgs/userName", value);
    void* root = nullptr;
    parser.getRootNode(root);
    parser.getMapFromNode(root);
    parser.getAttrsMapOfNode(root);
    std::string xml;
    parser.getNodeFirstChildString(parser.getNodeForXQuery("//command/xmlData"), xml);
    int count = 0;
    void* list = parser.getNodeListForXQuery("//*", &count);
    for (int i = 0; i < count && i < 16; ++i) {
      parser.getNodeValueAtIndexFromNodeList(list, i, value);
      parser.getXMLStringOfNode(parser.getNodeAtIndexFromNodeList(list, i), xml);
    }
    parser.setValueForXQuery("//password", "&<>");
    parser.getXMLString(xml);
    outer.addChildToNode(root, outer.getNodeForXQuery("//xmlData"));
  }
  std::string xml;
  outer.getXMLString(xml);
  std::string value;
  outer.stringValueForXQuery("//xmlData", value);
  return 0;
}
