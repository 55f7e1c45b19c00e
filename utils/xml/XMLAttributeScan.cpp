#include "utils/xml/XMLAttributeScan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/text/Utf8.h"

namespace VORBUtils {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An entity's replacement text: its literal with the character references
// ("&#60;", "&#x3C;") written as the characters they stand for, since these
// are read as markup where the entity is used. Other references stay.
std::string ReplacementText(std::string_view literal) {
  std::string text;
  text.reserve(literal.size());
  for (size_t i = 0; i < literal.size();) {
    if (literal.compare(i, 2, "&#") == 0) {
      const bool hex = i + 2 < literal.size() && literal[i + 2] == 'x';
      size_t digit = i + (hex ? 3 : 2);
      uint32_t code = 0;
      bool any = false;
      for (; digit < literal.size() && code <= 0x10FFFF; ++digit) {
        const char c = literal[digit];
        int value = -1;
        if (c >= '0' && c <= '9')
          value = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          value = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          value = c - 'A' + 10;
        if (value < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
        any = true;
      }
      if (any && digit < literal.size() && literal[digit] == ';' && code <= 0x10FFFF) {
        platform::AppendUtf8(text, code);
        i = digit + 1;
        continue;
      }
    }
    text += literal[i++];
  }
  return text;
}

class Scanner {
 public:
  // `text` lies `offset` bytes into `whole`, where positions are reported.
  Scanner(std::string_view whole, size_t offset, size_t length, size_t limit, bool nested)
      : whole(whole), end(offset + length), limit(limit), nested(nested), at(offset) {}

  // False, with `tooMany` set, at the first element past the limit.
  bool run() {
    while (at < end) {
      size_t open = whole.substr(0, end).find('<', at);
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
  // scanned for elements of their own. An attribute declared with a value
  // ("#FIXED" or not) is added to every element of its name, so those count
  // as that element's attributes: one literal each.
  bool skipDocumentType() {
    int depth = 0;
    std::unordered_map<std::string_view, size_t> declared;
    size_t* attributeList = nullptr;
    for (at += 9; at < end;) {
      char c = whole[at];
      if (depth > 0 && startsWith("<!--")) {
        skipPast("-->", 4);
      } else if (depth > 0 && startsWith("<?")) {
        skipPast("?>", 2);
      } else if (depth > 0 && startsWith("<!ATTLIST")) {
        at += 9;
        while (at < end && IsBlank(whole[at])) ++at;
        const size_t name = at;
        while (at < end && !IsBlank(whole[at]) && whole[at] != '>' && whole[at] != '"' &&
               whole[at] != '\'')
          ++at;
        attributeList = &declared[whole.substr(name, at - name)];
      } else if (c == '"' || c == '\'') {
        const size_t start = at;
        const std::pair<size_t, size_t> literal = skipLiteral();
        if (attributeList != nullptr && ++*attributeList > limit) {
          tooMany = start;
          return false;
        }
        if (depth > 0 && !nested && literal.second > literal.first) {
          const std::string_view text = whole.substr(literal.first, literal.second - literal.first);
          if (text.find("&#") == std::string_view::npos) {
            Scanner inner(whole, literal.first, text.size(), limit, true);
            if (!inner.run()) {
              tooMany = inner.tooMany;
              return false;
            }
          } else {
            const std::string replacement = ReplacementText(text);
            Scanner inner(replacement, 0, replacement.size(), limit, true);
            if (!inner.run()) {
              tooMany = literal.first;
              return false;
            }
          }
        }
      } else if (c == '>' && attributeList != nullptr) {
        attributeList = nullptr;
        ++at;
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
  scan.column = static_cast<int>(lineStart == std::string_view::npos ? before.size() + 1
                                                                     : before.size() - lineStart);
  return scan;
}

}  // namespace VORBUtils
