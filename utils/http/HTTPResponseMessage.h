#pragma once
// HTTPResponseMessage: the header of one HTTP response: status code, header
// fields in the order received, whether the header ended properly, and how
// the request reached its answerer (directly, through a proxy, or at a
// proxy's tunnel request).
//
// Made by the stream of a transaction and handed to the connector, which
// keeps the latest across the attempts of a send. One thread uses it at a time.

#include <string>
#include <utility>
#include <vector>

namespace VORBUtils {

class HTTPResponseMessage {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  int statusCode = 0;
  // The empty line that ends a header was received.
  bool headerComplete = false;
  // Received in order, names as sent; a name may occur more than once.
  Fields fields;
  // The request went through a proxy (so a 407 came from that proxy).
  bool throughProxy = false;
  // This is the proxy's answer to the tunnel request (CONNECT host:port) of
  // an https request, not the server's answer.
  bool tunnelAnswer = false;
  // "host:port" of the tunnel request, when the request went through a
  // tunnel.
  std::string tunnelTarget;

  // Every value of the fields of this name (compared without case), in order.
  std::vector<std::string> fieldValues(const std::string& name) const;
};

}  // namespace VORBUtils
