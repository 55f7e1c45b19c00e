#pragma once
// VORBUtils::HTTPRequest: what one send of the HTTP client asks for. A plain
// record; the caller sets every field.

#include <cstdint>
#include <map>
#include <string>

namespace VORBUtils {

struct HTTPRequest {
  // Scheme and host ("https://qlt.example.net"); must not be empty. The port
  // and `path` are appended to it as they stand.
  std::string url;
  // Appended after `url` (and after the port); may be empty.
  std::string path;
  // Must not be empty. Only "PUT" and "POST" (exactly) carry a body.
  std::string method;
  // Set on the request after the defaults; names compared exactly.
  std::map<std::string, std::string> headers;
  // Sent only with "PUT" or "POST" and only when not empty.
  std::string body;
  // Read by nothing; callers set 0.
  int32_t reserved = 0;
  // Seconds one transaction may wait for its response, connecting, sending
  // and receiving together; 0 or less ends the wait at once.
  int32_t timeout = 0;
  // 0 = none; otherwise ":" and the decimal port go between `url` and `path`.
  int32_t port = 0;
  // Ask for a compressed response ("Accept-Encoding: compress, gzip").
  bool acceptGzip = false;
  // Read by nothing; callers set false.
  bool reservedFlag = false;
};

}  // namespace VORBUtils
