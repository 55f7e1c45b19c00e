/*
 * Picks the strongest answerable challenge of a 401 or 407 response and writes the matching
 * credentials into a request header. CreateFromResponse ranks the parsed challenges and records
 * which request line the response answered, since a Digest hash covers that line's method and
 * target. applyCredentials then builds a Basic answer itself or passes the recorded target and a
 * fresh client nonce to DigestAnswer. A result can exist without a usable challenge, which isValid
 * reports and applyCredentials checks first.
 */
#include "utils/http/HTTPAuthentication.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/uuid/UUID.h"
#include "utils/http/HTTPAuthCrypto.h"
#include "utils/http/HTTPRequestMessage.h"
#include "utils/http/HTTPResponseMessage.h"
#include "utils/http/HTTPSyntax.h"
#include "utils/strings/Base64.h"

namespace VORBUtils {
namespace {

using httpsyntax::EqualsIgnoringCase;

// How well this client can answer a challenge; 0 = not at all.
enum Strength { kUnanswerable = 0, kBasic = 1, kDigestMD5 = 2, kDigestSHA256 = 3 };

// The size test must come first: without it the subtraction would wrap for a text shorter than the
// ending, and substr would throw.
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         EqualsIgnoringCase(std::string_view(text).substr(text.size() - end.size()), end);
}

// The qop list of a challenge offers "auth".
bool OffersQopAuth(const HTTPAuthChallenge& challenge) {
  const std::string qop = challenge.parameter("qop");
  size_t at = 0;
  // With "auth-int, auth" the pieces are "auth-int" and " auth", and the second matches once
  // trimmed. The "<=" lets an empty value run one harmless pass; the last piece sets the position
  // to size + 1, which ends the loop.
  while (at <= qop.size()) {
    size_t end = qop.find(',', at);
    if (end == std::string::npos) end = qop.size();
    if (EqualsIgnoringCase(httpsyntax::TrimBlanks(std::string_view(qop).substr(at, end - at)),
                           "auth"))
      return true;
    at = end + 1;
  }
  return false;
}

Strength StrengthOf(const HTTPAuthChallenge& challenge) {
  if (EqualsIgnoringCase(challenge.scheme, "Basic")) return kBasic;
  if (!EqualsIgnoringCase(challenge.scheme, "Digest")) return kUnanswerable;
  if (challenge.parameters.count("nonce") == 0) return kUnanswerable;
  // A missing or empty qop passes here and is answered in the form without qop. A list offering
  // only "auth-int" is refused.
  if (!challenge.parameter("qop").empty() && !OffersQopAuth(challenge)) return kUnanswerable;
  std::string algorithm = challenge.parameter("algorithm");
  if (algorithm.empty() || EqualsIgnoringCase(algorithm, "MD5") ||
      EqualsIgnoringCase(algorithm, "MD5-sess"))
    return kDigestMD5;
  if (EqualsIgnoringCase(algorithm, "SHA-256") || EqualsIgnoringCase(algorithm, "SHA-256-sess"))
    return kDigestSHA256;
  return kUnanswerable;
}

// A quoted-string of the text ('"' and '\' escaped).
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

bool IsPrintableAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// username="..." for ASCII names, else the extended form username*=UTF-8''...
std::string DigestUserName(const std::string& userName) {
  // Quoting is enough for printable ASCII. Other names are percent-encoded byte by byte, so "José"
  // in UTF-8 becomes username*=UTF-8''Jos%C3%A9.
  if (IsPrintableAscii(userName)) return "username=" + Quoted(userName);
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded = "username*=UTF-8''";
  for (char c : userName) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kDigits[byte >> 4]);
      encoded.push_back(kDigits[byte & 15]);
    }
  }
  return encoded;
}

}  // namespace

std::optional<HTTPAuthentication> HTTPAuthentication::CreateFromResponse(
    const HTTPResponseMessage& response) {
  const bool forProxy = response.statusCode == 407;
  if (!forProxy && response.statusCode != 401) return std::nullopt;
  std::vector<std::string> values =
      response.fieldValues(forProxy ? "Proxy-Authenticate" : "WWW-Authenticate");
  if (values.empty()) return std::nullopt;

  HTTPAuthentication authentication;
  authentication.forProxy_ = forProxy;
  authentication.tunnel_ = response.tunnelAnswer;
  authentication.tunnelTarget_ = response.tunnelTarget;
  // A proxy that was sent an ordinary request, not a tunnel request, saw the full URL on the
  // request line, so the Digest uri must be that URL too.
  authentication.absoluteTarget_ = forProxy && response.throughProxy && !response.tunnelAnswer;
  Strength best = kUnanswerable;
  for (const std::string& value : values) {
    for (HTTPAuthChallenge& challenge : ParseAuthChallenges(value)) {
      Strength strength = StrengthOf(challenge);
      // The strict comparison keeps the first of equally strong challenges and never stores an
      // unanswerable one, whose strength is 0.
      if (strength > best) {
        best = strength;
        authentication.chosen_ = std::move(challenge);
      }
    }
  }
  return authentication;
}

bool HTTPAuthentication::isValid(StreamError& error) const {
  if (chosen_) return true;
  error = {kStreamErrorDomainHTTP, kHTTPAuthenticationTypeUnsupported};
  return false;
}

bool HTTPAuthentication::applyCredentials(HTTPRequestMessage& request, const std::string& userName,
                                          const std::string& password, StreamError& error) const {
  if (!isValid(error)) return false;
  std::string answer;
  if (EqualsIgnoringCase(chosen_->scheme, "Basic")) {
    // Basic joins name and password with ":", and the receiver splits at the first one, so a colon
    // in the name would move part of it into the password. A colon in the password does no harm.
    if (userName.find(':') != std::string::npos) {
      error = {kStreamErrorDomainHTTP, kHTTPAuthenticationBadUserName};
      return false;
    }
    const std::string pair = userName + ":" + password;
    answer = "Basic ";
    Base64Encode(pair.begin(), pair.end(), std::back_inserter(answer));
  } else {
    std::string method = tunnel_ ? std::string("CONNECT") : request.method();
    std::string uri = tunnel_           ? tunnelTarget_
                      : absoluteTarget_ ? httpsyntax::WithoutUserInfo(std::string(
                                              request.url().substr(0, request.url().find('#'))))
                                        : request.requestTarget();
    // The UUID text loses its hyphens and is lowercased, leaving 32 hexadecimal digits as the
    // client nonce.
    std::string clientNonce = platform::NewUUIDText();
    clientNonce.erase(std::remove(clientNonce.begin(), clientNonce.end(), '-'), clientNonce.end());
    for (char& c : clientNonce) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer = DigestAnswer(*chosen_, method, uri, userName, password, clientNonce);
  }
  // A field value the request refuses is reported with the same code as a bad user name.
  if (!request.setHeaderField(forProxy_ ? "Proxy-Authorization" : "Authorization", answer)) {
    error = {kStreamErrorDomainHTTP, kHTTPAuthenticationBadUserName};
    return false;
  }
  return true;
}

// Builds the response from two inner digests, one over the credentials and one over method and
// uri, then lists the values the server needs to repeat the calculation. Whatever is hashed here
// must equal what is sent, apart from quoting and encoding.
std::string HTTPAuthentication::DigestAnswer(const HTTPAuthChallenge& challenge,
                                             const std::string& method, const std::string& uri,
                                             const std::string& userName,
                                             const std::string& password,
                                             const std::string& clientNonce) {
  const std::string algorithm = challenge.parameter("algorithm");
  // "SHA-256" is seven characters long, so the prefix also matches "SHA-256-sess"; a missing
  // algorithm falls to MD5.
  const AuthDigestAlgorithm hash = EqualsIgnoringCase(algorithm.substr(0, 7), "SHA-256")
                                       ? AuthDigestAlgorithm::kSHA256
                                       : AuthDigestAlgorithm::kMD5;
  auto H = [hash](const std::string& text) { return AuthDigestHex(hash, text); };
  const std::string realm = challenge.parameter("realm");
  const std::string nonce = challenge.parameter("nonce");
  const bool withQop = OffersQopAuth(challenge);
  // The same text goes into the hash and into nc, so the two cannot differ.
  const std::string count = "00000001";

  // The raw name is hashed, not its quoted or percent-encoded form. The "-sess" variants hash the
  // result again with both nonces.
  std::string secret = H(userName + ":" + realm + ":" + password);
  if (EndsWithIgnoringCase(algorithm, "-sess"))
    secret = H(secret + ":" + nonce + ":" + clientNonce);
  const std::string target = H(method + ":" + uri);
  const std::string response =
      withQop ? H(secret + ":" + nonce + ":" + count + ":" + clientNonce + ":auth:" + target)
              : H(secret + ":" + nonce + ":" + target);

  std::string answer = "Digest " + DigestUserName(userName) + ", realm=" + Quoted(realm) +
                       ", nonce=" + Quoted(nonce) + ", uri=" + Quoted(uri);
  // Echoed as the server spelled it and without quotes; left out when the challenge named none.
  if (!algorithm.empty()) answer += ", algorithm=" + algorithm;
  if (withQop) answer += ", qop=auth, nc=" + count + ", cnonce=" + Quoted(clientNonce);
  answer += ", response=" + Quoted(response);
  // Tests for presence rather than content, so an empty opaque value is still returned to the
  // server.
  if (challenge.parameters.count("opaque") != 0)
    answer += ", opaque=" + Quoted(challenge.parameter("opaque"));
  return answer;
}

}  // namespace VORBUtils
