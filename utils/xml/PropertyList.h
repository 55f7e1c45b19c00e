#pragma once
// PropertyList: a value read from an XML property list (the <plist> format of
// dictionaries, arrays, strings, numbers, dates, booleans and data), as the
// disk-image tool prints it and as bundles and libraries embed it.
//
// Parse reads the whole text with XMLParser and builds a tree of plain values
// that owns everything it holds; nothing refers back to the parser. The
// reader is strict: an unknown element, a dictionary whose keys and values do
// not alternate, a number or date that does not read, or data that is not
// base64 fails the whole parse. Parsing writes no log line, whatever the text.
//
// Values are immutable once parsed; any number of threads may read one.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VORBUtils {

class PropertyList {
 public:
  enum class Kind { Dictionary, Array, String, Integer, Real, Boolean, Date, Data };

  // The value of the property list in `text` (a <plist> root holding one
  // value, or a bare value as the root); false, and `value` left as it was,
  // when the text is not such a property list.
  static bool Parse(const std::string& text, PropertyList& value);

  Kind kind() const { return kind_; }
  bool isDictionary() const { return kind_ == Kind::Dictionary; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isString() const { return kind_ == Kind::String; }

  // String: the text; Date: its text as written; Data: the decoded bytes;
  // Integer and Real: the number as written (trimmed).
  const std::string& text() const { return text_; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }
  bool boolean() const { return boolean_; }

  // Array: the items in order. Dictionary: the values in document order,
  // keys()[i] naming items()[i]. Empty for every other kind.
  const std::vector<PropertyList>& items() const { return items_; }
  const std::vector<std::string>& keys() const { return keys_; }
  // Dictionary: the value under `key` (the last one when a key repeats), or
  // null; null for every other kind.
  const PropertyList* find(const std::string& key) const;
  // Dictionary: the text under `key` when that value is a string, else null.
  const std::string* findString(const std::string& key) const;

 private:
  friend class PropertyListBuilder;

  Kind kind_ = Kind::Dictionary;
  std::string text_;
  int64_t integer_ = 0;
  double real_ = 0;
  bool boolean_ = false;
  std::vector<PropertyList> items_;
  std::vector<std::string> keys_;
};

}  // namespace VORBUtils
