#pragma once
// HTTPRequestMessage: the request of one HTTP send as it goes on the wire:
// method, absolute URL, HTTP/1.1, header fields in the order they were first
// set, and a body borrowed from the caller.
//
// The connector keeps one message across the attempts of a send, so that the
// answers to authentication challenges set on it stay on it. It starts empty;
// create() gives it its method and URL once.
//
// One thread uses a message at a time.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VORBUtils {

class HTTPRequestMessage {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // True until create() succeeded.
  bool empty() const { return method_.empty(); }
  // Gives the message its method and URL. False (the message stays empty)
  // when the method is not an HTTP token, or the URL is not printable ASCII
  // or its scheme is neither "http" nor "https" (any case).
  bool create(const std::string& method, const std::string& url);

  const std::string& method() const { return method_; }
  const std::string& url() const { return url_; }

  // Sets a field, replacing the value of a field of exactly that name. The
  // name must be an HTTP token and the value printable ASCII (tabs allowed);
  // otherwise nothing is set and the result is false.
  bool setHeaderField(const std::string& name, const std::string& value);
  const Fields& headerFields() const { return fields_; }
  // The value of the field of exactly this name, or null.
  const std::string* headerField(const std::string& name) const;

  // The body bytes, not copied: they must outlive every use of the message.
  void setBody(std::string_view body) { body_ = body; }
  std::string_view body() const { return body_; }

  // The request target that a challenge answer names: the URL's path and
  // query ("/" when it has none).
  std::string requestTarget() const;

 private:
  std::string method_;
  std::string url_;
  Fields fields_;
  std::string_view body_;
};

}  // namespace VORBUtils
