#include "utils/xml/XMLAttributeScan.h"

#include <algorithm>
#include <utility>

namespace VORBUtils {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Scanner {
 public:
  // `text` lies `offset` bytes into `whole`, where positions are reported.
  Scanner(std::string_view whole, size_t offset, size_t length, size_t limit, bool nested)
      : whole(whole), end(offset + length), limit(limit), nested(nested), at(offset) {}

  // False, with `tooMany` set, at the first element past the limit.
  bool run() {
    while (at < end) {
      size_t open = whole.find('<', at);
      if (open == std::string_view::npos || open >= end) return true;
      at = open;
      bool fine = true;
      if (startsWith("<!--")) {
        skipPast("-->", 4);
      } else if (startsWith("<![CDATA[")) {
        skipPast("]]>", 9);
      } else if (startsWith("<?")) {
        skipPast("?>", 2);
      } else if (startsWith("<!DOCTYPE")) {
        fine = skipDocumentType();
      } else if (startsWith("<!") || startsWith("</")) {
        skipMarkup();
      } else {
        fine = startTag();
      }
      if (!fine) return false;
    }
    return true;
  }

  size_t tooMany = std::string_view::npos;

 private:
  bool startsWith(std::string_view prefix) const {
    return end - at >= prefix.size() && whole.compare(at, prefix.size(), prefix) == 0;
  }

  // Moves past the next `terminator` at least `skip` bytes on; to the end when
  // there is none.
  void skipPast(std::string_view terminator, size_t skip) {
    size_t from = std::min(at + skip, end);
    size_t found = whole.substr(0, end).find(terminator, from);
    at = found == std::string_view::npos ? end : found + terminator.size();
  }

  // Moves past the literal that starts at `at`; gives back where its text
  // begins and ends (an unterminated literal runs to the end).
  std::pair<size_t, size_t> skipLiteral() {
    const char quote = whole[at];
    const size_t text = at + 1;
    size_t close = whole.substr(0, end).find(quote, std::min(text, end));
    at = close == std::string_view::npos ? end : close + 1;
    return {std::min(text, end), close == std::string_view::npos ? end : close};
  }

  // A declaration or an end tag: up to its ">", quoted parts honoured.
  void skipMarkup() {
    for (at += 2; at < end;) {
      char c = whole[at];
      if (c == '>') {
        ++at;
        return;
      }
      if (c == '"' || c == '\'') {
        skipLiteral();
      } else {
        ++at;
      }
    }
  }

  // "<!DOCTYPE ... [ internal subset ] >"; the literals of the subset are
  // scanned for elements of their own.
  bool skipDocumentType() {
    int depth = 0;
    for (at += 9; at < end;) {
      char c = whole[at];
      if (depth > 0 && startsWith("<!--")) {
        skipPast("-->", 4);
      } else if (depth > 0 && startsWith("<?")) {
        skipPast("?>", 2);
      } else if (c == '"' || c == '\'') {
        const std::pair<size_t, size_t> literal = skipLiteral();
        if (depth > 0 && !nested && literal.second > literal.first) {
          Scanner inner(whole, literal.first, literal.second - literal.first, limit, true);
          if (!inner.run()) {
            tooMany = inner.tooMany;
            return false;
          }
        }
      } else if (c == '[') {
        ++depth;
        ++at;
      } else if (c == ']') {
        if (depth > 0) --depth;
        ++at;
      } else if (c == '>' && depth == 0) {
        ++at;
        return true;
      } else {
        ++at;
      }
    }
    return true;
  }

  // "<name attribute="value" ...>" or "/>": counts the attribute names.
  bool startTag() {
    ++at;
    while (at < end && !IsBlank(whole[at]) && whole[at] != '>' && whole[at] != '/' &&
           whole[at] != '<')
      ++at;
    size_t count = 0;
    while (at < end) {
      char c = whole[at];
      if (c == '>') {
        ++at;
        return true;
      }
      if (c == '<') return true;  // not well-formed: the parser says so
      if (IsBlank(c) || c == '/' || c == '=') {
        ++at;
        continue;
      }
      if (c == '"' || c == '\'') {
        skipLiteral();
        continue;
      }
      if (++count > limit) {
        tooMany = at;
        return false;
      }
      while (at < end) {
        c = whole[at];
        if (IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'')
          break;
        ++at;
      }
    }
    return true;
  }

  std::string_view whole;
  size_t end;
  size_t limit;
  bool nested;
  size_t at;
};

}  // namespace

AttributeScan ScanElementAttributes(std::string_view text, size_t limit) {
  Scanner scanner(text, 0, text.size(), limit, false);
  AttributeScan scan;
  if (scanner.run()) return scan;
  const std::string_view before = text.substr(0, scanner.tooMany);
  scan.withinLimit = false;
  scan.line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
  const size_t lineStart = before.rfind('\n');
  scan.column =
      static_cast<int>(lineStart == std::string_view::npos ? before.size() + 1
                                                            : before.size() - lineStart);
  return scan;
}

}  // namespace VORBUtils
