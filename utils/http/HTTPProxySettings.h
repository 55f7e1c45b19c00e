#pragma once
// The system's proxy settings for one request: the environment variables that
// curl and most Linux programs read.
//
// For an http request "http_proxy" (lower case only: the upper-case form may
// be set by a web server for its CGI children), for https "https_proxy", then
// "HTTPS_PROXY"; then for both "all_proxy", then "ALL_PROXY". An empty value
// means none. "no_proxy" (else "NO_PROXY") lists hosts reached directly,
// separated by commas or blanks: "*" for every host, a name for that name and
// every name below it (a leading "." is optional), an IP address, or an
// address range in CIDR form ("10.0.0.0/8", "fd00::/8").
//
// Reads the environment on every call; any thread.

#include <string>

namespace VORBUtils {

struct HTTPProxyChoice {
  bool useProxy = false;
  // The variable's value as set ("host:port", "http://user@host:port", ...).
  std::string proxy;
};

// `scheme` is "http" or "https" (lower case); `host` is the URL's host, an
// IPv6 address in brackets.
HTTPProxyChoice ProxyForRequest(const std::string& scheme, const std::string& host);

// True when `host` is listed in the no-proxy text `list` (rules above).
bool HostIsExempt(const std::string& list, const std::string& host);

}  // namespace VORBUtils
