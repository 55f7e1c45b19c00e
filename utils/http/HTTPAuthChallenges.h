#pragma once
// Reading the authentication challenges of a WWW-Authenticate or
// Proxy-Authenticate field (RFC 9110 section 11.6.1): one value may hold
// several challenges, each a scheme followed by either a token68 or a list of
// name=value parameters (values as tokens or quoted strings).
//
// Stateless; any thread.

#include <map>
#include <string>
#include <vector>

namespace VORBUtils {

struct HTTPAuthChallenge {
  std::string scheme;
  std::string token68;
  // Names in lower case; a repeated name keeps its first value.
  std::map<std::string, std::string> parameters;

  // The parameter's value, or "" when it is missing.
  std::string parameter(const std::string& lowerCaseName) const;
};

// The challenges of one field value, in order. Reading stops at the first
// malformed part; the challenges before it are kept.
std::vector<HTTPAuthChallenge> ParseAuthChallenges(const std::string& fieldValue);

}  // namespace VORBUtils
