#include "utils/xml/XMLParser.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/files/FileContent.h"
#include "platform/system/ErrorText.h"
#include "platform/text/Utf16.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/xml/XMLAttributeScan.h"

namespace VORBUtils {

static_assert(XMLParser::kLongestReadableSize <= XML_MAX_LOOKUP_LIMIT &&
                  XMLParser::kLongestReadableSize <= XML_MAX_TEXT_LENGTH,
              "a text of kLongestReadableSize bytes stays within libxml2's limits");

namespace {

// Blank text between elements is dropped, as the platform's parser does, so
// that a pretty-printed document reads back with the same children. Declared
// encodings are ignored: the text is UTF-8.
constexpr int kStringOptions =
    XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOBLANKS | XML_PARSE_IGNORE_ENC;
// A file may declare its encoding; malformed markup is repaired where it can be.
constexpr int kFileOptions =
    XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOBLANKS | XML_PARSE_RECOVER;

const xmlChar* Chars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// libxml2 keeps one external-entity loader for the whole process, which may
// hold other users of libxml2 (the host itself, other libraries). The parser's
// own work refuses every external entity; everyone else's goes on to the
// loader that was installed before. When this code is unloaded, that loader
// is put back, so that no one calls into unmapped code.
thread_local bool tParserAtWork = false;
xmlExternalEntityLoader gPreviousLoader = nullptr;

xmlParserInputPtr RefuseExternalEntity(const char* url, const char* id, xmlParserCtxtPtr context) {
  if (tParserAtWork || gPreviousLoader == nullptr) return nullptr;
  return gPreviousLoader(url, id, context);
}

class EntityLoaderInstallation {
 public:
  EntityLoaderInstallation() {
    gPreviousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(RefuseExternalEntity);
  }
  ~EntityLoaderInstallation() {
    if (xmlGetExternalEntityLoader() == RefuseExternalEntity) {
      xmlSetExternalEntityLoader(gPreviousLoader);
    }
  }
  EntityLoaderInstallation(const EntityLoaderInstallation&) = delete;
  EntityLoaderInstallation& operator=(const EntityLoaderInstallation&) = delete;
};

void InitializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    static EntityLoaderInstallation installation;
  });
}

// The first error (not warning) that libxml2 reported during one operation.
struct ErrorSink {
  int errors = 0;
  bool refused = false;
  int code = 0;
  int line = 0;
  int column = 0;
  std::string message;

  void take(const xmlError* error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    if (errors++ != 0) return;
    code = error->code;
    line = error->line;
    column = error->int2;
    if (error->message != nullptr) message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
  }

  // What a parse error may tell in a log line: never libxml2's message, which
  // quotes the input.
  std::string position() const {
    char text[96];
    std::snprintf(text, sizeof text, "code %d, line %d, column %d", code, line, column);
    return text;
  }

  std::string description() const { return message.empty() ? "unknown error" : message; }
};

void CaptureError(void* sink, xmlErrorPtr error) { static_cast<ErrorSink*>(sink)->take(error); }

void DiscardMessage(void*, const char*, ...) {}

// For its lifetime, everything libxml2 reports on this thread goes to `sink`
// instead of standard error, and external entities are refused; the previous
// handlers come back afterwards.
class ErrorScope {
 public:
  explicit ErrorScope(ErrorSink* sink)
      : structured(xmlStructuredError),
        structuredContext(xmlStructuredErrorContext),
        generic(xmlGenericError),
        genericContext(xmlGenericErrorContext),
        wasAtWork(tParserAtWork) {
    xmlSetStructuredErrorFunc(sink, CaptureError);
    xmlSetGenericErrorFunc(nullptr, DiscardMessage);
    tParserAtWork = true;
  }
  ~ErrorScope() {
    tParserAtWork = wasAtWork;
    xmlSetStructuredErrorFunc(structuredContext, structured);
    xmlSetGenericErrorFunc(genericContext, generic);
  }
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

 private:
  xmlStructuredErrorFunc structured;
  void* structuredContext;
  xmlGenericErrorFunc generic;
  void* genericContext;
  bool wasAtWork;
};

struct ParserContextDeleter {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};
struct XPathObjectDeleter {
  void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};
struct BufferDeleter {
  void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;

// Parses `size` bytes; the document, or null. Errors land in the scope's sink;
// when libxml2 reported none through it, the context's last error stands in.
xmlDocPtr ParseBytes(const char* bytes, size_t size, int options, ErrorSink& sink) {
  if (size > static_cast<size_t>(INT_MAX)) {
    sink.errors++;
    sink.code = XML_ERR_INTERNAL_ERROR;
    return nullptr;
  }
  std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlNewParserCtxt());
  if (!context) {
    sink.errors++;
    sink.code = XML_ERR_NO_MEMORY;
    return nullptr;
  }
  // A text whose encoding hint is ignored is read as UTF-8 from its first
  // byte on: left to itself, the parser would also take a text that starts
  // like EBCDIC or UCS-4 as such, and then read markup that the attribute
  // scan, which reads the bytes, never saw.
  const char* encoding = (options & XML_PARSE_IGNORE_ENC) != 0 ? "UTF-8" : nullptr;
  xmlDocPtr doc =
      xmlCtxtReadMemory(context.get(), bytes, static_cast<int>(size), nullptr, encoding, options);
  if (doc == nullptr && sink.errors == 0) {
    const xmlError* last = xmlCtxtGetLastError(context.get());
    if (last != nullptr && last->level >= XML_ERR_ERROR) {
      sink.take(last);
    } else {
      sink.errors++;
    }
  }
  return doc;
}

bool IsTextLike(const xmlNode* node) {
  return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE ||
         node->type == XML_ENTITY_REF_NODE;
}

bool IsComment(const xmlNode* node) { return node->type == XML_COMMENT_NODE; }

// Kinds of node that may be moved to another parent or removed from theirs.
bool IsMovable(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
      return true;
    default:
      return false;
  }
}

// The children of an element or a document in order; a document's type
// declaration is not one of them.
xmlNodePtr FirstChild(const xmlNode* node) {
  if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE) return nullptr;
  xmlNodePtr child = node->children;
  while (child != nullptr && child->type == XML_DTD_NODE) child = child->next;
  return child;
}

xmlNodePtr NextChild(const xmlNode* child) {
  xmlNodePtr next = child->next;
  while (next != nullptr && next->type == XML_DTD_NODE) next = next->next;
  return next;
}

bool StringValue(const xmlNode* node, std::string& value) {
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return false;
  value.assign(Text(content));
  xmlFree(content);
  return true;
}

std::string QualifiedName(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
      std::string name;
      if (node->ns != nullptr && node->ns->prefix != nullptr) {
        name = Text(node->ns->prefix);
        name += ':';
      }
      if (node->name != nullptr) name += Text(node->name);
      return name;
    }
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      return node->name != nullptr ? Text(node->name) : "";
    default:
      return "";
  }
}

// Compact markup of one node; an attribute reads name="value".
bool Markup(xmlNodePtr node, std::string& xml) {
  std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
  if (!buffer) return false;
  if (xmlNodeDump(buffer.get(), node->doc, node, 0, 0) < 0) return false;
  const char* content = Text(xmlBufferContent(buffer.get()));
  if (content == nullptr) content = "";
  if (node->type == XML_ATTRIBUTE_NODE && *content == ' ') content++;
  xml.assign(content);
  return true;
}

bool Serialize(xmlDocPtr doc, std::string& xml) {
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "UTF-8", 1);
  if (bytes == nullptr) return false;
  xml.assign(Text(bytes), static_cast<size_t>(size));
  xmlFree(bytes);
  return true;
}

// Calls `visit` on `root` and every node below it, attributes and their
// children included. Entity references are visited but not entered: their
// children belong to the document type declaration.
template <typename Visit>
void ForEachInSubtree(xmlNodePtr root, Visit visit) {
  std::vector<xmlNodePtr> pending{root};
  while (!pending.empty()) {
    xmlNodePtr node = pending.back();
    pending.pop_back();
    visit(node);
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr attribute = node->properties; attribute != nullptr;
           attribute = attribute->next) {
        pending.push_back(reinterpret_cast<xmlNodePtr>(attribute));
      }
    }
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) {
      for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        pending.push_back(child);
      }
    }
  }
}

// Entity references are kept as references, but reading a string value
// expands them: a small text that refers to a large entity many times would
// read back as gigabytes. A document whose references expand to more than
// this (plus ten times its own size) is refused as a parse error.
constexpr size_t kExpansionAllowance = 1 << 20;

bool ExpansionWithinLimit(xmlDocPtr doc, size_t inputSize) {
  if (doc->intSubset == nullptr || doc->intSubset->entities == nullptr) return true;
  const size_t limit = kExpansionAllowance + 10 * inputSize;
  std::map<const void*, size_t> expandedLength;
  size_t total = 0;
  bool within = true;
  for (xmlNodePtr top = doc->children; top != nullptr && within; top = top->next) {
    if (top->type == XML_DTD_NODE) continue;
    ForEachInSubtree(top, [&](xmlNodePtr node) {
      if (!within || node->type != XML_ENTITY_REF_NODE) return;
      const void* entity = xmlGetDocEntity(doc, node->name);
      auto known = expandedLength.find(entity);
      if (known == expandedLength.end()) {
        xmlChar* content = xmlNodeGetContent(node);
        size_t length = content != nullptr ? std::strlen(Text(content)) : 0;
        xmlFree(content);
        known = expandedLength.emplace(entity, length).first;
      }
      total += known->second;
      within = total <= limit;
    });
  }
  return within;
}

// Parses and checks the expansion of entity references; a document that
// expands too far comes back with `refused` set. A text with an element of
// more than kMaxAttributesPerElement attributes is not parsed at all: null,
// `refused` set, code XML_ERR_USER_STOP with the line and column of the
// first attribute past the limit.
xmlDocPtr ParseDocument(const char* bytes, size_t size, int options, ErrorSink& sink) {
  // A text read as UTF-8 may come as UTF-16 all the same (a byte-order mark,
  // or "<?" as UTF-16): it is made UTF-8 first, so that the attribute scan
  // reads the characters the parser reads, not their bytes.
  std::string converted;
  if ((options & XML_PARSE_IGNORE_ENC) != 0 && size >= 4) {
    const auto* start = reinterpret_cast<const unsigned char*>(bytes);
    std::optional<std::string> utf8;
    if ((start[0] == 0xFE && start[1] == 0xFF) || (start[0] == 0xFF && start[1] == 0xFE) ||
        (start[0] == 0 && start[1] == '<' && start[2] == 0 && start[3] == '?')) {
      utf8 = platform::Utf16ToUtf8(bytes, size);
    } else if (start[0] == '<' && start[1] == 0 && start[2] == '?' && start[3] == 0) {
      utf8 = platform::Utf16ToUtf8(("\xFF\xFE" + std::string(bytes, size)).data(), size + 2);
    }
    if (utf8) {
      converted = std::move(*utf8);
      bytes = converted.data();
      size = converted.size();
    }
  }
  // An element with too many attributes is refused before libxml2 sees it.
  const AttributeScan scan = ScanElementAttributes(std::string_view(bytes, size));
  if (!scan.withinLimit) {
    sink.refused = true;
    if (sink.errors++ == 0) {
      sink.code = XML_ERR_USER_STOP;
      sink.line = scan.line;
      sink.column = scan.column;
    }
    return nullptr;
  }
  xmlDocPtr doc = ParseBytes(bytes, size, options, sink);
  if (doc != nullptr && !ExpansionWithinLimit(doc, size)) {
    sink.refused = true;
    if (sink.errors++ == 0) {
      sink.code = XML_ERR_ENTITY_LOOP;
      sink.line = 0;
      sink.column = 0;
    }
  }
  return doc;
}

// Entity references point at declarations of their document; before a
// subtree changes documents they are cut loose, afterwards they are bound to
// the new document's declarations (or to none).
void UnbindEntityReferences(xmlNodePtr root) {
  ForEachInSubtree(root, [](xmlNodePtr node) {
    if (node->type != XML_ENTITY_REF_NODE) return;
    node->children = nullptr;
    node->last = nullptr;
    node->content = nullptr;
  });
}

void BindEntityReferences(xmlNodePtr root, xmlDocPtr doc) {
  ForEachInSubtree(root, [doc](xmlNodePtr node) {
    if (node->type != XML_ENTITY_REF_NODE) return;
    xmlEntityPtr entity = xmlGetDocEntity(doc, node->name);
    if (entity == nullptr) return;
    node->content = entity->content;
    node->children = reinterpret_cast<xmlNodePtr>(entity);
    node->last = reinterpret_cast<xmlNodePtr>(entity);
  });
}

// Makes `doc` the document of the unlinked subtree `node`, with every
// namespace it uses declared within its new surroundings.
void RehomeSubtree(xmlNodePtr node, xmlDocPtr doc) {
  if (node->doc != doc) {
    UnbindEntityReferences(node);
    xmlSetTreeDoc(node, doc);
    BindEntityReferences(node, doc);
  }
  if (node->type == XML_ELEMENT_NODE) {
    xmlReconciliateNs(doc, node);
  } else if (node->type == XML_ATTRIBUTE_NODE) {
    node->ns = nullptr;
  }
}

// Appends without merging adjacent text, so that every handle stays a node.
void AppendChild(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last != nullptr) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
}

// A name met twice keeps its first value.
void AddFirst(std::map<std::string, std::string>& map, const xmlNode* node) {
  std::string name = QualifiedName(node);
  if (map.count(name) != 0) return;
  std::string value;
  StringValue(node, value);
  map.emplace(std::move(name), std::move(value));
}

bool IsSelfOrAncestor(const xmlNode* node, const xmlNode* of) {
  for (const xmlNode* at = of; at != nullptr; at = at->parent) {
    if (at == node) return true;
  }
  return false;
}

struct NodeList {
  std::vector<xmlNodePtr> nodes;
};

}  // namespace

// Everything a parser owns. Unlinked nodes (created elements not yet placed,
// removed nodes) carry a pointer to their owner in `_private`, so that the
// parser that moves one into a tree can take it from its owner's list.
struct XMLParser::Retained {
  std::vector<xmlDocPtr> documents;
  std::vector<std::unique_ptr<NodeList>> lists;
  std::vector<xmlNodePtr> unlinked;
  xmlDocPtr holder = nullptr;
  xmlXPathContextPtr xpath = nullptr;

  Retained() = default;
  Retained(const Retained&) = delete;
  Retained& operator=(const Retained&) = delete;

  // Unlinked nodes go first: freeing a node looks at its document.
  ~Retained() {
    for (xmlNodePtr node : unlinked) {
      node->_private = nullptr;
      xmlFreeNode(node);
    }
    if (xpath != nullptr) xmlXPathFreeContext(xpath);
    for (xmlDocPtr doc : documents) xmlFreeDoc(doc);
  }

  bool ownsDocument(const xmlDoc* doc) const {
    return std::find(documents.begin(), documents.end(), doc) != documents.end();
  }

  // The document new nodes are made in: the parser's own, or a private one
  // when it has none.
  xmlDocPtr homeDocument(void* document) {
    if (document != nullptr) return static_cast<xmlDocPtr>(document);
    if (holder == nullptr) {
      holder = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
      if (holder == nullptr) return nullptr;
      documents.push_back(holder);
    }
    return holder;
  }

  void keepUnlinked(xmlNodePtr node) {
    unlinked.push_back(node);
    node->_private = this;
  }

  static void releaseUnlinked(xmlNodePtr node) {
    auto* owner = static_cast<Retained*>(node->_private);
    if (owner == nullptr) return;
    auto& nodes = owner->unlinked;
    auto found = std::find(nodes.rbegin(), nodes.rend(), node);
    if (found != nodes.rend()) nodes.erase(std::next(found).base());
    node->_private = nullptr;
  }

  NodeList* keepList(std::vector<xmlNodePtr> nodes) {
    lists.push_back(std::make_unique<NodeList>());
    lists.back()->nodes = std::move(nodes);
    return lists.back().get();
  }

  // Evaluates `query` against `doc`; false on an evaluation error.
  bool evaluate(xmlDocPtr doc, const std::string& query, ErrorSink& sink, XPathObject& result) {
    if (xpath == nullptr) {
      xpath = xmlXPathNewContext(doc);
      if (xpath == nullptr) return false;
      xmlXPathContextSetCache(xpath, 1, -1, 0);
    }
    xpath->node = reinterpret_cast<xmlNodePtr>(doc);
    result.reset(xmlXPathEvalExpression(Chars(query), xpath));
    return result != nullptr && sink.errors == 0;
  }

  // Unlinks the node's children and keeps them, so that handles to them stay
  // valid while the parser lives.
  void detachChildren(xmlNodePtr node) {
    while (node->children != nullptr) {
      xmlNodePtr child = node->children;
      xmlUnlinkNode(child);
      keepUnlinked(child);
    }
  }

  // Replaces the node's content by the text `value`; an element's children
  // are kept aside, not freed. False for kinds of node without a value.
  bool setStringValue(xmlNodePtr node, const std::string& value) {
    switch (node->type) {
      case XML_ELEMENT_NODE:
        detachChildren(node);
        if (!value.empty()) xmlNodeAddContent(node, Chars(value));
        return true;
      case XML_ATTRIBUTE_NODE: {
        auto* attribute = reinterpret_cast<xmlAttrPtr>(node);
        bool isId = attribute->atype == XML_ATTRIBUTE_ID && attribute->doc != nullptr;
        if (isId) xmlRemoveID(attribute->doc, attribute);
        xmlFreeNodeList(attribute->children);
        attribute->children = nullptr;
        attribute->last = nullptr;
        xmlNodePtr text = xmlNewDocText(attribute->doc, Chars(value));
        if (text != nullptr) {
          text->parent = node;
          attribute->children = text;
          attribute->last = text;
        }
        if (isId) xmlAddID(nullptr, attribute->doc, Chars(value), attribute);
        return true;
      }
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
        xmlNodeSetContent(node, Chars(value));
        return true;
      default:
        return false;
    }
  }
};

namespace {

// The result nodes in document order; namespace nodes (copies that live only
// as long as the result) are left out, and so is a result that is no node set.
template <typename Visit>
void ForEachResultNode(const xmlXPathObject* result, Visit visit) {
  if (result == nullptr || result->type != XPATH_NODESET || result->nodesetval == nullptr) {
    return;
  }
  const xmlNodeSet* set = result->nodesetval;
  for (int i = 0; i < set->nodeNr; ++i) {
    xmlNodePtr node = set->nodeTab[i];
    if (node == nullptr || node->type == XML_NAMESPACE_DECL) continue;
    if (!visit(node)) return;
  }
}

xmlNodePtr FirstResultNode(const xmlXPathObject* result) {
  xmlNodePtr first = nullptr;
  ForEachResultNode(result, [&first](xmlNodePtr node) {
    first = node;
    return false;
  });
  return first;
}

std::vector<xmlNodePtr> ResultNodes(const xmlXPathObject* result) {
  std::vector<xmlNodePtr> nodes;
  ForEachResultNode(result, [&nodes](xmlNodePtr node) {
    nodes.push_back(node);
    return true;
  });
  return nodes;
}

}  // namespace

template <typename... Args>
void XMLParser::log(int level, const char* format, Args... args) const {
  UtilityLog(logger, level, "XMLParser", format, args...);
}

template <typename Result, typename Use>
Result XMLParser::runQuery(const std::string& query, int level, const char* withoutDocument,
                           Result refused, Use use) {
  if (isInvalidAccess()) {
    log(level, withoutDocument, query.c_str());
    return refused;
  }
  ErrorSink sink;
  ErrorScope scope(&sink);
  XPathObject result;
  bool evaluated = retained->evaluate(static_cast<xmlDocPtr>(document), query, sink, result);
  return use(evaluated ? result.get() : nullptr, sink);
}

bool XMLParser::checkNode(const void* node, const char* withoutDocument,
                          const char* withoutNode) const {
  if (isInvalidAccess()) {
    log(vorb::DEBUG, withoutDocument);
    return false;
  }
  if (node == nullptr) {
    log(vorb::DEBUG, withoutNode);
    return false;
  }
  return true;
}

XMLParser::XMLParser() : XMLParser(nullptr) {}

XMLParser::XMLParser(void* logger)
    : logger(logger), retained(std::make_unique<Retained>()), document(nullptr) {
  InitializeLibrary();
}

XMLParser::~XMLParser() = default;

void XMLParser::setLogger(void* newLogger) { logger = newLogger; }

bool XMLParser::isInitialized() const { return document != nullptr; }

bool XMLParser::isInvalidAccess() const {
  if (document != nullptr) return false;
  log(vorb::DEBUG, "XML Not initialized");
  return true;
}

bool XMLParser::initWithXMLString(const std::string& xml) {
  if (document != nullptr) {
    log(vorb::WARN, "Error Description : XML is already initialized, tring to initilize again.");
    return false;
  }
  try {
    retained->documents.reserve(retained->documents.size() + 1);
    ErrorSink sink;
    xmlDocPtr doc;
    {
      ErrorScope scope(&sink);
      doc = ParseDocument(xml.data(), xml.size(), kStringOptions, sink);
    }
    if (doc != nullptr) retained->documents.push_back(doc);
    if (doc != nullptr && sink.errors == 0) {
      document = doc;
      return true;
    }
    log(vorb::DEBUG, "Error in initWithXMLString, error description - %s", sink.position().c_str());
  } catch (const std::exception& exception) {
    log(vorb::DEBUG, "Exception in initWithXMLString, error description - %s", exception.what());
  }
  return false;
}

bool XMLParser::initWithXMLPath(const std::string& path) {
  if (document != nullptr) {
    log(vorb::WARN, "Error Description : XML is already initialized, trying to initilize again.");
    return false;
  }
  std::string bytes;
  if (int error = platform::ReadWholeFile(path, bytes)) {
    log(vorb::WARN, "ERROR invalid xml file path. Could not read data from path %s", path.c_str());
    log(vorb::WARN, "Error Description %s", platform::ErrorText(error).c_str());
    return false;
  }
  retained->documents.reserve(retained->documents.size() + 1);
  ErrorSink sink;
  xmlDocPtr doc;
  {
    ErrorScope scope(&sink);
    doc = ParseDocument(bytes.data(), bytes.size(), kFileOptions, sink);
  }
  if (doc != nullptr) retained->documents.push_back(doc);
  if (doc != nullptr && !sink.refused && xmlDocGetRootElement(doc) != nullptr) {
    document = doc;
    return true;
  }
  log(vorb::WARN, "Error in initWithXMLPath %s", path.c_str());
  log(vorb::WARN, "Error Description %s", sink.position().c_str());
  return false;
}

bool XMLParser::getXMLString(std::string& xml) const {
  if (document == nullptr) {
    log(vorb::DEBUG, "Error in getXMLString");
    return false;
  }
  ErrorSink sink;
  ErrorScope scope(&sink);
  return Serialize(static_cast<xmlDocPtr>(document), xml);
}

bool XMLParser::writeXMLToFilePathInUTF8(const std::string& path) const {
  if (path.empty() || document == nullptr) return false;
  std::string xml;
  {
    ErrorSink sink;
    ErrorScope scope(&sink);
    if (!Serialize(static_cast<xmlDocPtr>(document), xml)) return false;
  }
  return platform::WriteFileAtomically(path, xml.data(), xml.size()) == 0;
}

bool XMLParser::nodeExistsXQuery(const std::string& query) {
  return runQuery(query, vorb::DEBUG, "Error in nodeExistsXQuery for query - %s", false,
                  [&](const xmlXPathObject* result, const ErrorSink&) {
                    if (FirstResultNode(result) == nullptr) {
                      log(vorb::DEBUG, "Node count < 0 in nodeExistsXQuery for query - %s",
                          query.c_str());
                      return false;
                    }
                    return true;
                  });
}

bool XMLParser::stringValueForXQuery(const std::string& query, std::string& value) {
  return runQuery(
      query, vorb::DEBUG, "Error in stringValueForXQuery for query - %s", false,
      [&](const xmlXPathObject* result, const ErrorSink&) {
        xmlNodePtr node = FirstResultNode(result);
        if (node == nullptr) {
          log(vorb::DEBUG, "Node count < 0 in stringValueForXQuery for query - %s", query.c_str());
          return false;
        }
        if (!StringValue(node, value)) {
          log(vorb::DEBUG,
              "Error is accessing property value in stringValueForXQuery for query - %s",
              query.c_str());
          return false;
        }
        return true;
      });
}

bool XMLParser::stringValueListForXQuery(const std::string& query, std::vector<std::string>& values,
                                         int* count) {
  return runQuery(
      query, vorb::DEBUG, "Error in stringValueListForXQuery - %s", false,
      [&](const xmlXPathObject* result, const ErrorSink& sink) {
        if (result == nullptr) {
          log(vorb::WARN, "Node count < 0 in getNodeForXQuery for query - %s. or got error %s",
              query.c_str(), sink.description().c_str());
          return false;
        }
        int appended = 0;
        int index = 0;
        ForEachResultNode(result, [&](xmlNodePtr node) {
          std::string value;
          if (StringValue(node, value)) {
            values.push_back(std::move(value));
            appended++;
          } else {
            log(vorb::WARN, "stringValueListForXQuery - %s - NULL at %d", query.c_str(), index);
          }
          index++;
          return true;
        });
        if (count != nullptr) *count = appended;
        return true;
      });
}

void* XMLParser::getNodeForXQuery(const std::string& query) {
  return runQuery(
      query, vorb::DEBUG, "Error in getNodeForXQuery for query - %s", static_cast<void*>(nullptr),
      [&](const xmlXPathObject* result, const ErrorSink&) -> void* {
        NodeList* list = retained->keepList(ResultNodes(result));
        if (list->nodes.empty()) {
          log(vorb::DEBUG, "Node count < 0 in getNodeForXQuery for query - %s", query.c_str());
          return nullptr;
        }
        return list->nodes.front();
      });
}

void* XMLParser::getNodeListForXQuery(const std::string& query, int* count) {
  if (count != nullptr) *count = 0;
  return runQuery(query, vorb::DEBUG, "Error in getNodeListForXQuery for query - %s",
                  static_cast<void*>(nullptr),
                  [&](const xmlXPathObject* result, const ErrorSink& sink) -> void* {
                    NodeList* list = retained->keepList(ResultNodes(result));
                    if (result == nullptr) {
                      log(vorb::DEBUG,
                          "Node Not found in getNodeListForXQuery for query - %s - err( %s )",
                          query.c_str(), sink.description().c_str());
                      return nullptr;
                    }
                    if (list->nodes.empty()) return nullptr;
                    if (count != nullptr) *count = static_cast<int>(list->nodes.size());
                    return list;
                  });
}

bool XMLParser::setValueForXQuery(const std::string& query, const std::string& value) {
  if (document == nullptr) {
    log(vorb::WARN, "setValueForXQuery...XMLParser not initialized");
    return false;
  }
  if (query.empty()) {
    log(vorb::WARN, "setValueForXQuery...invalid arguments");
    return false;
  }
  auto* node = static_cast<xmlNodePtr>(getNodeForXQuery(query));
  if (node == nullptr) {
    log(vorb::WARN, "setValueForXQuery...no node for XQuery");
    return false;
  }
  ErrorSink sink;
  ErrorScope scope(&sink);
  return retained->setStringValue(node, value);
}

bool XMLParser::getRootNode(void*& node) const {
  if (document == nullptr) {
    log(vorb::DEBUG, "Error in getRootNode");
    return false;
  }
  node = xmlDocGetRootElement(static_cast<xmlDocPtr>(document));
  return true;
}

void* XMLParser::getNodeAtIndexFromNodeList(void* list, int index) {
  if (isInvalidAccess()) {
    log(vorb::DEBUG, "Error in getNodeAtIndexFromNodeList");
    return nullptr;
  }
  if (list == nullptr) {
    log(vorb::DEBUG, "Error in getNodeAtIndexFromNodeList, QXNodeList is NULL");
    return nullptr;
  }
  const auto& nodes = static_cast<NodeList*>(list)->nodes;
  if (index < 0 || static_cast<size_t>(index) >= nodes.size()) {
    log(vorb::DEBUG, "Error in getNodeAtIndexFromNodeList, invalid index - %d ", index);
    return nullptr;
  }
  return nodes[static_cast<size_t>(index)];
}

bool XMLParser::getNodeValueAtIndexFromNodeList(void* list, int index, std::string& value) {
  auto* node = static_cast<xmlNodePtr>(getNodeAtIndexFromNodeList(list, index));
  if (node == nullptr) return false;
  ErrorSink sink;
  ErrorScope scope(&sink);
  StringValue(node, value);
  return true;
}

void* XMLParser::getChildrenNodeList(void* node, int* count) {
  if (count == nullptr) return nullptr;
  *count = 0;
  if (node == nullptr) return nullptr;
  std::vector<xmlNodePtr> children;
  for (xmlNodePtr child = FirstChild(static_cast<xmlNodePtr>(node)); child != nullptr;
       child = NextChild(child)) {
    if (!IsComment(child)) children.push_back(child);
  }
  NodeList* list = retained->keepList(std::move(children));
  *count = static_cast<int>(list->nodes.size());
  return list;
}

bool XMLParser::getNodeTag(void* node, std::string& tag) {
  if (!checkNode(node, "Error in getMapOfNode", "getMapFromNode ... node is null")) return false;
  tag = QualifiedName(static_cast<xmlNodePtr>(node));
  return true;
}

bool XMLParser::getXMLStringOfNode(void* node, std::string& xml) {
  if (!checkNode(node, "Error invalid access in getNodeXMLStringOfNode",
                 "Error in getNodeXMLString, node is null"))
    return false;
  ErrorSink sink;
  ErrorScope scope(&sink);
  return Markup(static_cast<xmlNodePtr>(node), xml);
}

bool XMLParser::getNodeXMLString(void* node, std::string& xml) {
  if (!checkNode(node, "Error in getNodeXMLString", "Error in getNodeXMLString, node is null"))
    return false;
  xmlNodePtr child = FirstChild(static_cast<xmlNodePtr>(node));
  if (child == nullptr) {
    log(vorb::DEBUG, "Error in getNodeXMLString, current node is null");
    return false;
  }
  while (child != nullptr && IsComment(child)) child = NextChild(child);
  if (child == nullptr) return false;
  return getXMLStringOfNode(child, xml);
}

bool XMLParser::getNodeFirstChildString(void* node, std::string& xml) {
  if (!checkNode(node, "Error in getNodeFirstChildString",
                 "Error in getNodeFirstChildString, node is null!"))
    return false;
  xmlNodePtr child = FirstChild(static_cast<xmlNodePtr>(node));
  if (child == nullptr) {
    log(vorb::DEBUG, "Error in getNodeFirstChildString, curNode is null!");
    return false;
  }
  ErrorSink sink;
  ErrorScope scope(&sink);
  return Markup(child, xml);
}

std::map<std::string, std::string> XMLParser::getMapFromNode(void* node) {
  std::map<std::string, std::string> map;
  if (!checkNode(node, "Error in getMapFromNode", "getMapFromNode ... node is null")) return map;
  ErrorSink sink;
  ErrorScope scope(&sink);
  for (xmlNodePtr child = FirstChild(static_cast<xmlNodePtr>(node)); child != nullptr;
       child = NextChild(child)) {
    if (!IsComment(child) && !IsTextLike(child)) AddFirst(map, child);
  }
  return map;
}

std::map<std::string, std::string> XMLParser::getMapOfNode(void* node) {
  std::map<std::string, std::string> map;
  if (!checkNode(node, "Error in getMapOfNode", "getMapFromNode ... node is null")) return map;
  auto* own = static_cast<xmlNodePtr>(node);
  if (IsComment(own) || IsTextLike(own)) return map;
  ErrorSink sink;
  ErrorScope scope(&sink);
  AddFirst(map, own);
  return map;
}

std::map<std::string, std::string> XMLParser::getAttrsMapOfNode(void* node) {
  std::map<std::string, std::string> map;
  if (!checkNode(node, "Error in getMapFromNode", "getMapFromNode ... node is null")) return map;
  auto* element = static_cast<xmlNodePtr>(node);
  if (element->type != XML_ELEMENT_NODE) return map;
  ErrorSink sink;
  ErrorScope scope(&sink);
  for (xmlAttrPtr attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    AddFirst(map, reinterpret_cast<xmlNodePtr>(attribute));
  }
  return map;
}

bool XMLParser::createNodeWithNameAndValue(const std::string& name, const std::string& value,
                                           void*& node) {
  ErrorSink sink;
  ErrorScope scope(&sink);
  xmlDocPtr home = retained->homeDocument(document);
  xmlNodePtr element = nullptr;
  if (home != nullptr && xmlValidateName(Chars(name), 0) == 0) {
    element = xmlNewDocNode(home, nullptr, Chars(name), nullptr);
  }
  if (element == nullptr) {
    log(vorb::DEBUG, "Error in createNodeWithNameAndValue, XML Not initialized.");
    return false;
  }
  if (!value.empty()) xmlNodeAddContent(element, Chars(value));
  retained->keepUnlinked(element);
  node = element;
  return true;
}

bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent) {
  void* node = nullptr;
  return addChildToNode(name, value, parent, node);
}

bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent,
                               void*& node) {
  if (parent == nullptr) {
    log(vorb::DEBUG, "Error in createNodeWithNameAndValue, node is null!");
    return false;
  }
  auto* target = static_cast<xmlNodePtr>(parent);
  if (target->type != XML_ELEMENT_NODE) return false;
  void* created = nullptr;
  if (!createNodeWithNameAndValue(name, value, created)) {
    log(vorb::DEBUG, "createNodeWithNameAndValue fails inside addChildToNode!");
    return false;
  }
  auto* element = static_cast<xmlNodePtr>(created);
  Retained::releaseUnlinked(element);
  AppendChild(target, element);
  RehomeSubtree(element, target->doc);
  node = element;
  return true;
}

bool XMLParser::addChildToNode(void* node, void* parent) {
  if (node == nullptr || parent == nullptr) {
    log(vorb::DEBUG, "Error in addChildToNode, newNode or node is null!");
    return false;
  }
  auto* child = static_cast<xmlNodePtr>(node);
  auto* target = static_cast<xmlNodePtr>(parent);
  if (!IsMovable(child) || target->type != XML_ELEMENT_NODE || target->doc == nullptr ||
      IsSelfOrAncestor(child, target)) {
    return false;
  }
  ErrorSink sink;
  ErrorScope scope(&sink);
  Retained::releaseUnlinked(child);
  xmlUnlinkNode(child);
  AppendChild(target, child);
  RehomeSubtree(child, target->doc);
  return true;
}

bool XMLParser::addAttributeToNode(void* node, const std::string& name, const std::string& value) {
  if (node == nullptr) {
    log(vorb::DEBUG, "Error in addAttributeToNode, node is null!");
    return false;
  }
  auto* element = static_cast<xmlNodePtr>(node);
  if (element->type != XML_ELEMENT_NODE || xmlValidateName(Chars(name), 0) != 0) return false;
  ErrorSink sink;
  ErrorScope scope(&sink);
  return xmlSetProp(element, Chars(name), Chars(value)) != nullptr;
}

bool XMLParser::deleteNode(void* node) {
  if (node == nullptr) {
    log(vorb::DEBUG, "Error in deleteNode, node is null!");
    return true;
  }
  auto* removed = static_cast<xmlNodePtr>(node);
  bool removable = IsMovable(removed) || removed->type == XML_ATTRIBUTE_NODE;
  if (!removable || removed->parent == nullptr) return true;
  ErrorSink sink;
  ErrorScope scope(&sink);
  xmlUnlinkNode(removed);
  if (!retained->ownsDocument(removed->doc)) {
    xmlDocPtr home = retained->homeDocument(document);
    if (home != nullptr) RehomeSubtree(removed, home);
  }
  retained->keepUnlinked(removed);
  return true;
}

}  // namespace VORBUtils
