#pragma once
// Small rules of HTTP and URL syntax shared by the HTTP client's files.
// Stateless; any thread.

#include <string>
#include <string_view>

namespace VORBUtils {
namespace httpsyntax {

// A character of an HTTP token (RFC 9110 tchar).
bool IsTokenChar(char c);
// A non-empty run of token characters.
bool IsToken(std::string_view text);
// Printable ASCII, blanks and tabs: what a header value may hold.
bool IsFieldValueText(std::string_view text);
// ASCII letters compared without case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Blanks and tabs removed from both ends.
std::string_view TrimBlanks(std::string_view text);

// The URL without a user-info part ("user:password@") in its authority.
std::string WithoutUserInfo(const std::string& url);
// The part of an absolute URL after its authority, without a fragment:
// path and query as they stand.
std::string_view PathAndQuery(std::string_view url);

}  // namespace httpsyntax
}  // namespace VORBUtils
