#pragma once
// TLS certificates made with the openssl program at test time, in a folder of
// the test: a CA that tests trust (through the "ca_file" setting) and server
// certificates of every kind the HTTP client tells apart.
//
// Every server certificate has its key in "<name>.key" beside it. Each call
// of Make builds a new set; one thread uses it.

#include <string>

namespace vorbtest {

struct TestCertificates {
  std::string folder;
  std::string caFile;  // the trusted CA's certificate
  // Server certificates for 127.0.0.1:
  std::string trusted;        // signed by the CA, names IP 127.0.0.1
  std::string selfSigned;     // its own issuer
  std::string unknownIssuer;  // signed by a CA that nobody trusts
  std::string expired;        // signed by the CA, valid only in January 2020
  std::string wrongHost;      // signed by the CA, names "wrong-host.example" only

  // The key file of a certificate made here.
  static std::string KeyOf(const std::string& certificate);

  // What openssl said when Make failed.
  std::string error;

  // Makes a new set below `folder`; false when openssl fails.
  bool Make(const std::string& folder);
};

}  // namespace vorbtest
