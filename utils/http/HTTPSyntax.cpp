#include "utils/http/HTTPSyntax.h"

#include <cstring>

namespace VORBUtils {
namespace httpsyntax {
namespace {

// Where the authority of an absolute URL begins and ends ([begin, end)), or
// npos for both when the text has no "://".
std::pair<size_t, size_t> AuthorityBounds(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {std::string_view::npos, std::string_view::npos};
  size_t begin = scheme + 3;
  size_t end = url.find_first_of("/?#", begin);
  return {begin, end == std::string_view::npos ? url.size() : end};
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsTokenChar(c)) return false;
  return true;
}

bool IsFieldValueText(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::string WithoutUserInfo(const std::string& url) {
  auto [begin, end] = AuthorityBounds(url);
  if (begin == std::string::npos) return url;
  size_t at = std::string_view(url).substr(begin, end - begin).rfind('@');
  if (at == std::string_view::npos) return url;
  return url.substr(0, begin) + url.substr(begin + at + 1);
}

std::string_view PathAndQuery(std::string_view url) {
  size_t end = AuthorityBounds(url).second;
  if (end == std::string_view::npos) return {};
  std::string_view rest = url.substr(end);
  return rest.substr(0, rest.find('#'));
}

}  // namespace httpsyntax
}  // namespace VORBUtils
