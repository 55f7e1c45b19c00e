#pragma once
// nginx as a sign-in server for tests (NginxServer.h), on 127.0.0.1:
//
// - the backend answers every request 200 with the body "authorized\n", and
//   serves "/gzip/text.txt" (a longer text) gzip-compressed to clients that
//   accept gzip;
// - the sign-in port asks for Basic credentials (realm "QLT"; an htpasswd
//   made with `openssl passwd -apr1`) and hands authorised requests to the
//   backend: 401 without or with wrong credentials, 200 with the right ones;
// - with certificates (TestCertificates.h), one TLS port per kind: the
//   trusted one asks for credentials like the sign-in port, the others
//   answer 200 (their handshake fails first).
//
// One thread uses an object.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/NginxServer.h"
#include "tests/support/TestCertificates.h"

namespace vorbtest {

class SignInServer {
 public:
  enum TLSKind { kTrusted, kSelfSigned, kUnknownIssuer, kExpired, kWrongHost };

  // Made below `folder`; `certificates` null: no TLS ports.
  SignInServer(const std::string& folder, const std::string& user, const std::string& password,
               const TestCertificates* certificates = nullptr);

  bool running() const { return nginx_ && nginx_->running(); }
  std::string errorLog() const { return nginx_ ? nginx_->errorLog() : std::string(); }

  // "http://127.0.0.1:<port>" of the sign-in port and of the backend.
  std::string signInURL() const;
  std::string backendURL() const;
  int signInPort() const { return nginx_->port(0); }
  int backendPort() const { return nginx_->port(1); }
  // "https://127.0.0.1:<port>" of a TLS port.
  std::string tlsURL(TLSKind kind) const;
  int tlsPort(TLSKind kind) const { return nginx_->port(2 + static_cast<size_t>(kind)); }
  // The text served compressed at backendURL() + "/gzip/text.txt".
  static std::string GzipText();
  // The status of every request the sign-in port answered, in order.
  std::vector<int> signInStatuses() const;
  // "<method> <URI> <Basic user, or - without credentials>" of every request
  // the sign-in port answered, in order; written before its status.
  std::vector<std::string> signInRequests() const;

 private:
  std::string folder_;
  std::unique_ptr<NginxServer> nginx_;
};

}  // namespace vorbtest
