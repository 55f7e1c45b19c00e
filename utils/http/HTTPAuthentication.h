#pragma once
// HTTPAuthentication: the authentication challenge of a 401 or 407 response
// and the answer to it, set on the request message.
//
// Of the challenges a response offers, the strongest one this client can
// answer is taken: Digest with SHA-256, then Digest with MD5 (both also in
// their "-sess" forms, with qop "auth" or without qop), then Basic. A server
// challenge is answered in "Authorization", a proxy challenge in
// "Proxy-Authorization"; an answer replaces an earlier one of the same kind.
//
// A value type; one thread uses it at a time.

#include <optional>
#include <string>

#include "utils/http/HTTPAuthChallenges.h"
#include "utils/http/HTTPStreamError.h"

namespace VORBUtils {

class HTTPRequestMessage;
class HTTPResponseMessage;

class HTTPAuthentication {
 public:
  // The challenges of a 401 response's WWW-Authenticate fields or of a 407
  // response's Proxy-Authenticate fields; nothing when the response is
  // neither or has no such field.
  static std::optional<HTTPAuthentication> CreateFromResponse(const HTTPResponseMessage& response);

  // True when one of the challenges can be answered; otherwise `error` says
  // why (HTTP domain).
  bool isValid(StreamError& error) const;

  // Sets the answer made of the user name and password (UTF-8; empty ones are
  // used as they are) on the request. False, with `error`, when the
  // challenge cannot be answered with them (a Basic user name holding ":").
  bool applyCredentials(HTTPRequestMessage& request, const std::string& userName,
                        const std::string& password, StreamError& error) const;

  // The Digest answer (the field value) for fixed inputs; applyCredentials
  // draws a fresh client nonce for each answer.
  static std::string DigestAnswer(const HTTPAuthChallenge& challenge, const std::string& method,
                                  const std::string& uri, const std::string& userName,
                                  const std::string& password, const std::string& clientNonce);

 private:
  HTTPAuthentication() = default;

  std::optional<HTTPAuthChallenge> chosen_;
  bool forProxy_ = false;
  // What a Digest answer names: the method and request target of the
  // request line that the challenge answered.
  bool tunnel_ = false;
  std::string tunnelTarget_;
  bool absoluteTarget_ = false;
};

}  // namespace VORBUtils
