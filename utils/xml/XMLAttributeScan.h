#pragma once
// ScanElementAttributes: a linear pass over an XML text, before any parser
// sees it, that finds the first element with more attributes than a limit.
//
// The parser underneath checks an element's attributes for duplicates pair by
// pair, so one element with a few hundred thousand of them would hold a thread
// for minutes; the scan lets a caller refuse such a text at once. It reads
// comments, CDATA sections, processing instructions, quoted attribute values
// (">" and "=" inside them included) and the document type declaration with
// its internal subset as what they are, so none of those is taken for an
// attribute. Elements inside the quoted literals of the internal subset (the
// replacement texts of entities, character references read as the characters
// they stand for) are counted as well, and so are the attributes that the
// subset declares with a value for an element name: the parser adds those to
// every element of that name. It never refuses a
// well-formed document whose elements all stay within the limit; on malformed
// text it may count loosely, and the parser reports that text anyway.
//
// A pure function of its input: any thread.

#include <cstddef>
#include <string_view>

namespace VORBUtils {

// The most attributes one element of outside XML may carry.
constexpr size_t kMaxAttributesPerElement = 4096;

struct AttributeScan {
  bool withinLimit = true;
  // Where the first attribute past the limit starts (1-based); 0 when within.
  int line = 0;
  int column = 0;
};

AttributeScan ScanElementAttributes(std::string_view text, size_t limit = kMaxAttributesPerElement);

}  // namespace VORBUtils
