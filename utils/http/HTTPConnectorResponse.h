#pragma once
// VORBUtils::HTTPConnectorResponse: the result code of one HTTP transaction
// and of every send of VORBUtils::HTTPConnector. The numbers are the contract:
// the sign-in hands them on as its authentication status. Besides the named
// codes, every HTTP status from 401 to 599 except 407 is a result of its own
// (the status itself).
//
// Which outcome of a transfer gives which code is tabled once, in
// utils/http/HTTPStream.cpp.

namespace VORBUtils {

enum HTTPConnectorResponse : int {
  // A response arrived whose status is neither 407 nor within 401 to 599
  // (1xx, 2xx, 3xx, 400, 600 and above).
  kHTTPConnectorSuccess = 0,
  // The wait ended with neither the complete response nor a stream error.
  kHTTPConnectorTimeout = 2,
  // Empty url or method (or, for asynchronous sends, one already running).
  kHTTPConnectorInvalidArguments = 4,
  // Request not made, stream failed at once, response without a header,
  // cancelled, or credentials not applied for a retry.
  kHTTPConnectorFailure = 5,
  // Stream errors by domain.
  kHTTPConnectorPOSIXError = 65,
  kHTTPConnectorNameResolutionError = 66,
  kHTTPConnectorNetServicesError = 67,
  kHTTPConnectorHTTPError = 68,
  kHTTPConnectorSystemConfigurationError = 69,
  kHTTPConnectorOtherStreamError = 70,
  // Certificate errors of the server's TLS chain.
  kHTTPConnectorUnknownRootCertificate = 97,
  kHTTPConnectorNoRootCertificate = 98,
  kHTTPConnectorCertificateExpired = 99,
  // Status 407.
  kHTTPConnectorProxyAuthenticationRequired = 190,
  // Status 407 again after the proxy credentials were applied.
  kHTTPConnectorProxyCredentialsRefused = 191,
  kHTTPConnectorUnauthorized = 401,
};

}  // namespace VORBUtils
