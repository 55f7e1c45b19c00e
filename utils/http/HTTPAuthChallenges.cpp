/*
 * Splits one field value into challenges with a single cursor, at_, which the read steps move
 * forward through the text. What follows a scheme is tried first as a token68, then as name=value
 * parameters, and a step that finds it has read too far puts the cursor back. A comma separates
 * parameters as well as challenges, so a name counts as a parameter only when "=" follows it.
 */
#include "utils/http/HTTPAuthChallenges.h"

#include <cctype>

#include "utils/http/HTTPSyntax.h"

namespace VORBUtils {
namespace {

using httpsyntax::IsTokenChar;

bool IsToken68Char(char c) {
  // The cast matters because std::isalnum is undefined for a negative char, which bytes above 0x7F
  // can be.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
         c == '~' || c == '+' || c == '/';
}

class ChallengeReader {
 public:
  explicit ChallengeReader(const std::string& text) : text_(text) {}

  std::vector<HTTPAuthChallenge> read() {
    std::vector<HTTPAuthChallenge> challenges;
    for (;;) {
      skipListSeparators();
      if (atEnd()) break;
      HTTPAuthChallenge challenge;
      challenge.scheme = readToken();
      if (challenge.scheme.empty()) break;
      size_t afterScheme = at_;
      skipBlanks();
      // A scheme may stand alone, as the first one does in "Negotiate, Basic realm=x". When some
      // other character touches the scheme, the bare scheme is still kept, but reading ends there.
      if (at_ == afterScheme || atEnd() || peek() == ',') {
        challenges.push_back(std::move(challenge));
        if (at_ == afterScheme && !atEnd() && peek() != ',') break;
        continue;
      }
      if (!readToken68(challenge) && !readParameters(challenge)) break;
      challenges.push_back(std::move(challenge));
    }
    return challenges;
  }

 private:
  bool atEnd() const { return at_ >= text_.size(); }
  // Has no bounds check of its own; callers test atEnd() first.
  char peek() const { return text_[at_]; }
  void skipBlanks() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t')) ++at_;
  }
  void skipListSeparators() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == ',')) ++at_;
  }
  std::string readToken() {
    size_t begin = at_;
    while (!atEnd() && IsTokenChar(peek())) ++at_;
    return text_.substr(begin, at_ - begin);
  }

  // token68, then only blanks before the end or a comma.
  bool readToken68(HTTPAuthChallenge& challenge) {
    size_t begin = at_;
    while (!atEnd() && IsToken68Char(peek())) ++at_;
    if (at_ == begin) return false;
    while (!atEnd() && peek() == '=') ++at_;
    size_t end = at_;
    skipBlanks();
    if (atEnd() || peek() == ',') {
      challenge.token68 = text_.substr(begin, end - begin);
      return true;
    }
    // For realm="x" the scan takes "realm=" and then meets the quote, so the cursor returns and
    // readParameters can read the same text.
    at_ = begin;
    return false;
  }

  // name=value, separated by commas, up to the end or the next challenge.
  bool readParameters(HTTPAuthChallenge& challenge) {
    bool any = false;
    for (;;) {
      size_t begin = at_;
      skipListSeparators();
      std::string name = readToken();
      skipBlanks();
      // In nonce="a", Basic realm="b" the name "Basic" is followed by "r", not "=", so the cursor
      // goes back to the comma and read() takes Basic as the next scheme.
      if (name.empty() || atEnd() || peek() != '=') {
        at_ = begin;  // the next challenge's scheme, or the end
        return any;
      }
      ++at_;
      skipBlanks();
      std::string value;
      if (!atEnd() && peek() == '"') {
        if (!readQuoted(value)) return false;
      } else {
        value = readToken();
      }
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      challenge.parameters.emplace(name, value);
      any = true;
      skipBlanks();
      if (atEnd()) return true;
      if (peek() != ',') return false;
    }
  }

  // Starts on the opening quote. A backslash makes the next character literal, so "a\"b" yields
  // a"b; text that ends before the closing quote gives false.
  bool readQuoted(std::string& value) {
    ++at_;
    while (!atEnd()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (atEnd()) return false;
        c = text_[at_++];
      }
      value.push_back(c);
    }
    return false;
  }

  // A reference, so the string must outlive the reader.
  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

std::string HTTPAuthChallenge::parameter(const std::string& lowerCaseName) const {
  auto found = parameters.find(lowerCaseName);
  return found == parameters.end() ? std::string() : found->second;
}

std::vector<HTTPAuthChallenge> ParseAuthChallenges(const std::string& fieldValue) {
  return ChallengeReader(fieldValue).read();
}

}  // namespace VORBUtils
