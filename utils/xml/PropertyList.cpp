/*
 * Turns XML text into a tree of values in two stages: XMLParser makes nodes of the text, then a
 * builder walks them recursively and fills one value for each dictionary, array or leaf. The
 * parser stays alive for the whole walk, because the builder asks it for children, tags and text
 * at every step. A refusal at any depth passes straight up and ends the parse. Only a complete
 * tree is moved to the caller, and lookups then work on that tree alone.
 */
#include "utils/xml/PropertyList.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>

#include "utils/logging/VorbLogger.h"
#include "utils/strings/Base64.h"
#include "utils/xml/XMLParser.h"

namespace VORBUtils {
namespace {

// libxml2 stops at 256 levels already; this keeps the recursion bounded on its own.
constexpr int kMaxDepth = 512;

// A logger that drops every line: a text that is not a property list is the
// caller's result, not a log line.
class SilentLogger : public vorb::Logger {
 public:
  SilentLogger() : vorb::Logger("") {}
  void logit(vorb::Log_Level, const char*, const char*, const char*, va_list) override {}
};

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  // Without this test a blank text would call substr with npos, which throws.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// Builds values from the parser's nodes; a friend of PropertyList.
class PropertyListBuilder {
 public:
  explicit PropertyListBuilder(XMLParser& parser) : parser(parser) {}

  // The element children of node (text between elements is layout).
  bool Elements(void* node, std::vector<void*>& elements, std::vector<std::string>& tags) {
    int count = 0;
    void* list = parser.getChildrenNodeList(node, &count);
    if (list == nullptr) return false;
    for (int i = 0; i < count; ++i) {
      void* child = parser.getNodeAtIndexFromNodeList(list, i);
      std::string tag;
      if (child == nullptr || !parser.getNodeTag(child, tag)) return false;
      // An empty tag marks a child that is not an element. Skipping it before both push_backs
      // keeps elements and tags parallel, so one index serves both.
      if (tag.empty()) continue;
      elements.push_back(child);
      tags.push_back(tag);
    }
    return true;
  }

  // The text of a leaf element; false when it holds elements.
  bool LeafText(void* node, const std::string& tag, std::string& text) {
    std::vector<void*> elements;
    std::vector<std::string> tags;
    if (!Elements(node, elements, tags) || !elements.empty()) return false;
    const std::map<std::string, std::string> own = parser.getMapOfNode(node);
    auto found = own.find(tag);
    if (found == own.end()) return false;
    text = found->second;
    return true;
  }

  // Fills value in place and may leave it half built on failure, so the caller must discard it
  // then. It must also start out fresh, since keys and items are appended.
  bool Build(void* node, const std::string& tag, int depth, PropertyList& value) {
    if (depth > kMaxDepth) return false;
    using Kind = PropertyList::Kind;
    if (tag == "dict" || tag == "array") {
      std::vector<void*> elements;
      std::vector<std::string> tags;
      if (!Elements(node, elements, tags)) return false;
      const bool dictionary = tag == "dict";
      value.kind_ = dictionary ? Kind::Dictionary : Kind::Array;
      // Keys sit at even positions and their values at odd ones. An even count ensures that the
      // extra step after a key still lands on an element.
      if (dictionary && elements.size() % 2 != 0) return false;
      for (size_t i = 0; i < elements.size(); ++i) {
        if (dictionary) {
          std::string key;
          if (tags[i] != "key" || !LeafText(elements[i], tags[i], key)) return false;
          value.keys_.push_back(std::move(key));
          ++i;
        }
        // The child is built inside its final slot. The reference stays valid during the
        // recursion, which grows only the child's own vectors.
        value.items_.emplace_back();
        if (!Build(elements[i], tags[i], depth + 1, value.items_.back())) return false;
      }
      return true;
    }
    if (tag == "true" || tag == "false") {
      std::string text;
      // Layout blanks inside the element are accepted, but other text fails the parse.
      if (!LeafText(node, tag, text) || !Trimmed(text).empty()) return false;
      value.kind_ = Kind::Boolean;
      value.boolean_ = tag == "true";
      return true;
    }
    std::string text;
    if (!LeafText(node, tag, text)) return false;
    if (tag == "string") {
      value.kind_ = Kind::String;
      value.text_ = std::move(text);
      return true;
    }
    if (tag == "date") {
      value.kind_ = Kind::Date;
      value.text_ = Trimmed(text);
      return true;
    }
    if (tag == "data") {
      bool ok = false;
      std::string bytes;
      Base64Decode(text.begin(), text.end(), std::back_inserter(bytes), ok);
      if (!ok) return false;
      value.kind_ = Kind::Data;
      // The string serves as a byte container here, so it may hold NUL bytes; use its size, not a
      // C string length.
      value.text_ = std::move(bytes);
      return true;
    }
    if (tag == "integer" || tag == "real") {
      const std::string number = Trimmed(text);
      // An empty number must be refused here: the end test below would accept it, as nothing is
      // read and nothing is left over.
      if (number.empty()) return false;
      char* end = nullptr;
      // strtoll and strtod set errno on a range error but do not clear it on success, so an old
      // ERANGE would fail a good number.
      errno = 0;
      if (tag == "integer") {
        value.integer_ = std::strtoll(number.c_str(), &end, 10);
        value.kind_ = Kind::Integer;
      } else {
        value.real_ = std::strtod(number.c_str(), &end);
        value.kind_ = Kind::Real;
      }
      // The whole text must be consumed: for "12px" end stops after two characters, so the parse
      // fails.
      if (errno == ERANGE || end != number.c_str() + number.size()) return false;
      value.text_ = number;
      return true;
    }
    // Reached by leaf elements of unknown name, including a key standing where a value belongs.
    return false;
  }

 private:
  XMLParser& parser;
};

bool PropertyList::Parse(const std::string& text, PropertyList& value) {
  // Declared before the parser, so it is destroyed after it and outlives the pointer handed over.
  SilentLogger silent;
  XMLParser parser(&silent);
  void* root = nullptr;
  std::string tag;
  if (!parser.initWithXMLString(text) || !parser.getRootNode(root) || root == nullptr ||
      !parser.getNodeTag(root, tag))
    return false;
  PropertyListBuilder builder(parser);
  // The wrapper is optional; root and tag are replaced together so that Build sees a matching
  // pair.
  if (tag == "plist") {
    std::vector<void*> elements;
    std::vector<std::string> tags;
    if (!builder.Elements(root, elements, tags) || elements.size() != 1) return false;
    root = elements[0];
    tag = tags[0];
  }
  PropertyList parsed;
  if (!builder.Build(root, tag, 0, parsed)) return false;
  value = std::move(parsed);
  return true;
}

const PropertyList* PropertyList::find(const std::string& key) const {
  if (kind_ != Kind::Dictionary) return nullptr;
  // Testing before decrementing lets the unsigned index reach 0 and stop without wrapping round.
  for (size_t i = keys_.size(); i-- > 0;) {
    if (keys_[i] == key) return &items_[i];
  }
  return nullptr;
}

// The pointer refers into this tree, so it is valid only while the tree exists and is not assigned
// to.
const std::string* PropertyList::findString(const std::string& key) const {
  const PropertyList* found = find(key);
  return found != nullptr && found->isString() ? &found->text_ : nullptr;
}

}  // namespace VORBUtils
