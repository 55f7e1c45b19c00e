#pragma once
// XMLParser: one XML document with XPath queries, building and serialising.
//
// A parser holds at most one document, parsed once from a text or a file; a
// second initialisation is refused. Node handles and node-list handles are
// opaque pointers owned by the parser: they stay valid until the parser is
// destroyed, except that a node moved into another parser's document (with
// addChildToNode(node, parent)) lives, with its subtree, as long as that
// document. Callers never free a handle. Node lists are snapshots and do not
// follow later changes of the document.
//
// Everything the parser hands out or creates is kept until its destructor, so
// a parser is meant to be short-lived: one per document handled.
//
// Failures come back as false, null or an empty map and are logged through
// the utility log chain with the class name "XMLParser" (the own logger given
// at construction, else the process-wide hooks). Out-arguments keep their
// content on failure. Payloads are outside input: a parse error is logged as
// its code, line and column only, external entities and DTDs are never
// loaded, and nothing reaches the network.
//
// Threads: no lock. One parser is used by one thread at a time; different
// parsers may be used on different threads at once.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VORBUtils {

class XMLParser {
 public:
  XMLParser();
  // `logger` is null or a vorb::Logger; it is not owned.
  explicit XMLParser(void* logger);
  ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  void setLogger(void* logger);
  bool isInitialized() const;
  // True (after a DEBUG line) when the parser holds no document.
  bool isInvalidAccess() const;

  // The longest text that initWithXMLString never refuses for its length as
  // a whole. A longer one may be refused for its length alone: libxml2
  // without its huge-input option stops at a parse position past this many
  // bytes or at a single text, comment, CDATA section or attribute value as
  // long, depending on where they lie. Names (50,000 bytes) and nesting (256
  // levels) have limits of their own.
  static constexpr size_t kLongestReadableSize = 10000000;

  // Parse the UTF-8 text (any encoding it declares is ignored). Refused when
  // the parser already holds a document.
  bool initWithXMLString(const std::string& xml);
  // Reads the whole file and parses it, repairing malformed markup where the
  // parser can.
  bool initWithXMLPath(const std::string& path);
  // The whole document, pretty-printed, as UTF-8.
  bool getXMLString(std::string& xml) const;
  // Replaces the file at `path` whole, or leaves it as it was.
  bool writeXMLToFilePathInUTF8(const std::string& path) const;

  // Queries are XPath 1.0 expressions evaluated with the document as context.
  bool nodeExistsXQuery(const std::string& query);
  // The string value of the first node selected.
  bool stringValueForXQuery(const std::string& query, std::string& value);
  // Appends the string value of every node selected; `count` (may be null)
  // becomes the number appended.
  bool stringValueListForXQuery(const std::string& query, std::vector<std::string>& values,
                                int* count);
  void* getNodeForXQuery(const std::string& query);
  // `count` (may be null) is set to 0 first, then to the list's length.
  void* getNodeListForXQuery(const std::string& query, int* count);
  // Replaces the first selected node's content by the text `value`.
  bool setValueForXQuery(const std::string& query, const std::string& value);

  // `node` becomes the root element (null when the document has none).
  bool getRootNode(void*& node) const;
  void* getNodeAtIndexFromNodeList(void* list, int index);
  bool getNodeValueAtIndexFromNodeList(void* list, int index, std::string& value);
  // The node's children in order, comments left out. Null when `count` is
  // null; otherwise `count` is set to 0 first.
  void* getChildrenNodeList(void* node, int* count);
  bool getNodeTag(void* node, std::string& tag);
  // Compact markup of the node itself.
  bool getXMLStringOfNode(void* node, std::string& xml);
  // Markup of the node's first child that is not a comment.
  bool getNodeXMLString(void* node, std::string& xml);
  // Markup of the node's first child, of whatever kind (escaped for text).
  bool getNodeFirstChildString(void* node, std::string& xml);
  // Child element name to its string value; comments and text are skipped and
  // a repeated name keeps its first value.
  std::map<std::string, std::string> getMapFromNode(void* node);
  // The node's own name to its string value (empty for comments and text).
  std::map<std::string, std::string> getMapOfNode(void* node);
  std::map<std::string, std::string> getAttrsMapOfNode(void* node);

  // The building operations need no document. The new element belongs to no
  // document until it is added somewhere; the parser keeps it until then.
  bool createNodeWithNameAndValue(const std::string& name, const std::string& value, void*& node);
  // Appends a new element holding `value` as text to the element `parent`.
  bool addChildToNode(const std::string& name, const std::string& value, void* parent);
  bool addChildToNode(const std::string& name, const std::string& value, void* parent, void*& node);
  // Moves `node` (from any parser's document) to the end of the element
  // `parent`'s children. Refused for attributes and when `parent` is `node`
  // itself or lies below it.
  bool addChildToNode(void* node, void* parent);
  bool addAttributeToNode(void* node, const std::string& name, const std::string& value);
  // Removes the node from its parent; the parser keeps it until destroyed.
  bool deleteNode(void* node);

 private:
  struct Retained;

  template <typename... Args>
  void log(int level, const char* format, Args... args) const;
  // False, after the DEBUG lines, without a document or without a node.
  bool checkNode(const void* node, const char* withoutDocument, const char* withoutNode) const;
  // What every XPath query does first: without a document it logs
  // `withoutDocument` (with the query) at `level` and answers `refused`; else
  // it evaluates the query with libxml2's reports caught for the whole of
  // `use`, which gets the result (null when the evaluation failed) and the
  // reports, and answers for the query.
  template <typename Result, typename Use>
  Result runQuery(const std::string& query, int level, const char* withoutDocument, Result refused,
                  Use use);

  void* logger;
  std::unique_ptr<Retained> retained;
  void* document;
};

}  // namespace VORBUtils
