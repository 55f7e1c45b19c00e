#pragma once
// The error of a failed HTTP stream: a domain and a code within it. The
// connector keeps the last one (domain in the low 32 bits, code in the high
// 32 bits of its extended code); log lines show both numbers.
//
// Domains and codes as this client numbers them:
//   POSIX (1)            errno of the failed socket operation
//   OS status (2), Mach (11), network services (10)
//                        not produced on Linux; kept for their result codes
//   TLS (3)              -9812 unknown root certificate (self-signed chain),
//                        -9813 no root certificate (issuer unknown),
//                        -9814 certificate expired; otherwise libcurl's code
//   HTTP (4)             the server's answer was not HTTP (libcurl's code),
//                        or an authentication challenge could not be answered
//                        (-1000 scheme unsupported, -1001 user name unusable),
//                        or its body was longer than the setting
//                        "http_max_body_bytes" allows (-1002)
//   system configuration (13)
//                        the proxy settings name a proxy this client cannot use
//                        (-1 scheme other than http or https)
//   name resolution (12) EAI_NONAME (-2) and friends from getaddrinfo
//   transfer (100)       any other libcurl failure, libcurl's code (memory
//                        running out while a response is collected: 27)
// The table that turns them into result codes is in HTTPStream.cpp.

#include <cstdint>

namespace VORBUtils {

enum StreamErrorDomain : int32_t {
  kStreamErrorDomainPOSIX = 1,
  kStreamErrorDomainOSStatus = 2,
  kStreamErrorDomainTLS = 3,
  kStreamErrorDomainHTTP = 4,
  kStreamErrorDomainNetServices = 10,
  kStreamErrorDomainMach = 11,
  kStreamErrorDomainNetDB = 12,
  kStreamErrorDomainSystemConfiguration = 13,
  kStreamErrorDomainTransfer = 100,
};

constexpr int32_t kTLSUnknownRootCertificate = -9812;
constexpr int32_t kTLSNoRootCertificate = -9813;
constexpr int32_t kTLSCertificateExpired = -9814;
constexpr int32_t kHTTPAuthenticationTypeUnsupported = -1000;
constexpr int32_t kHTTPAuthenticationBadUserName = -1001;
constexpr int32_t kHTTPBodyTooLarge = -1002;
constexpr int32_t kProxySchemeUnsupported = -1;

struct StreamError {
  int32_t domain = 0;
  int32_t code = 0;

  // Domain in the low 32 bits, code in the high 32 bits.
  int64_t extendedCode() const {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(code)) << 32) |
                                static_cast<uint32_t>(domain));
  }
};

}  // namespace VORBUtils
