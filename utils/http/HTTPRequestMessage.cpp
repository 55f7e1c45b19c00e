/*
 * Holds the request of a send and checks each method, URL and header field before storing it, so a
 * refused text leaves the message as it was. The connector's header fields and challenge answers
 * gather in one ordered list.
 */
#include "utils/http/HTTPRequestMessage.h"

#include "utils/http/HTTPSyntax.h"

namespace VORBUtils {

using namespace httpsyntax;

bool HTTPRequestMessage::create(const std::string& method, const std::string& url) {
  if (!IsToken(method) || url.empty()) return false;
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte > 0x7E) return false;
  }
  size_t colon = url.find("://");
  if (colon == std::string::npos) return false;
  std::string_view scheme(url.data(), colon);
  if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https")) return false;
  method_ = method;
  url_ = url;
  return true;
}

bool HTTPRequestMessage::setHeaderField(const std::string& name, const std::string& value) {
  if (!IsToken(name) || !IsFieldValueText(value)) return false;
  for (auto& field : fields_) {
    // Names are compared with case, so "Accept" and "accept" would be two fields.
    if (field.first == name) {
      field.second = value;
      return true;
    }
  }
  fields_.emplace_back(name, value);
  return true;
}

const std::string* HTTPRequestMessage::headerField(const std::string& name) const {
  for (const auto& field : fields_)
    if (field.first == name) return &field.second;
  return nullptr;
}

std::string HTTPRequestMessage::requestTarget() const {
  std::string target(PathAndQuery(url_));
  // A URL with a query but no path still needs the slash: "?x=1" becomes "/?x=1".
  if (target.empty() || target[0] != '/') target.insert(0, "/");
  return target;
}

}  // namespace VORBUtils
