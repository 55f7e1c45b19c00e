#include "utils/http/HTTPTransaction.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/ports/MessagePort.h"
#include "platform/text/Utf8.h"
#include "utils/http/HTTPAuthentication.h"
#include "utils/http/HTTPConnector.h"
#include "utils/http/HTTPRequestMessage.h"
#include "utils/http/HTTPResponseMessage.h"
#include "utils/http/HTTPStream.h"
#include "utils/http/HTTPSyntax.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/strings/StringUtils.h"

namespace VORBUtils {
namespace {

constexpr char kClassName[] = "HTTPConnector";
constexpr int32_t kCancelMessageId = 1;

// A received name or value that can be handed on as text: no control
// characters but tabs.
bool IsReceivedText(const std::string& text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// The response's fields with one entry per name (names compared without
// case, the first spelling kept), repeated values joined with ", ".
std::vector<std::pair<std::string, std::string>> FieldsByName(const HTTPResponseMessage& response) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& field : response.fields) {
    bool merged = false;
    for (auto& existing : fields) {
      if (httpsyntax::EqualsIgnoringCase(existing.first, field.first)) {
        existing.second.append(", ").append(field.second);
        merged = true;
        break;
      }
    }
    if (!merged) fields.push_back(field);
  }
  return fields;
}

void ReadResponseHeaderFields(const HTTPResponseMessage& response,
                              std::map<std::string, std::string>& responseHeaders, void* logger) {
  UtilityLog(logger, vorb::DEBUG, kClassName, "Reading HTTP response header...");
  if (!response.headerComplete) {
    UtilityLog(logger, vorb::ERROR, kClassName, "Response Header is not complete.");
    return;
  }
  std::vector<std::pair<std::string, std::string>> fields = FieldsByName(response);
  if (fields.empty()) {
    UtilityLog(logger, vorb::ERROR, kClassName, "Response Header count is 0.");
    return;
  }
  for (size_t index = 0; index < fields.size(); ++index) {
    const auto& field = fields[index];
    if (field.first.empty() || !IsReceivedText(field.first) || !IsReceivedText(field.second)) {
      UtilityLog(logger, vorb::WARN, kClassName,
                 "Unable to get HTTP response header key and value at index %d",
                 static_cast<int>(index));
      continue;
    }
    responseHeaders[field.first] = field.second;
  }
}

// One run of performHTTPTransaction: the caller's record and the slots the
// results go to, with each step of the transaction as a member of its own.
class Transaction {
 public:
  Transaction(const HTTPRequest& record, std::unique_ptr<HTTPResponseMessage>& response,
              std::map<std::string, std::string>* responseHeaders, std::string& responseBody,
              void* logger, HTTPConnector& connector)
      : record(record),
        response(response),
        responseHeaders(responseHeaders),
        responseBody(responseBody),
        logger(logger),
        connector(connector) {}

  HTTPConnectorResponse run(HTTPRequestMessage& request) {
    const std::string portName = "Cancel Port" + connector.getCancelPortGUID();
    if (!prepare(request, urlText())) return kHTTPConnectorFailure;
    HTTPStream stream(request);
    if (!stream.created()) return kHTTPConnectorFailure;
    const std::optional<StreamStatus> status = openAndWait(stream, portName);
    if (!status) return kHTTPConnectorFailure;
    const HTTPConnectorResponse result = classify(stream, *status);
    decodeBody();
    return result;
  }

 private:
  // The URL of the request, logged with every "%" doubled.
  std::string urlText() const {
    std::string text = record.url;
    if (record.port != 0) {
      std::string portText;
      StringUtils::IntToNativeString(record.port, portText, logger);
      text += ":" + portText;
    }
    text += record.path;
    std::string logged = httpsyntax::ForLogLine(text);
    StringUtils::Replace(logged, "%", "%%");
    UtilityLog(logger, vorb::DEBUG, kClassName, "URL: %s", logged.c_str());
    return text;
  }

  // Creates the request message when it came in empty, then sets its fields
  // and its body. False when it could not be created.
  bool prepare(HTTPRequestMessage& request, const std::string& url) const {
    if (request.empty() && !request.create(record.method, url)) return false;
    addHTTPHeaders(request, record);
    setBody(request);
    return true;
  }

  // Only "PUT" and "POST" carry a body, and only a non-empty one, with its
  // "Content-Length".
  void setBody(HTTPRequestMessage& request) const {
    if ((record.method != "PUT" && record.method != "POST") || record.body.empty()) {
      request.setBody({});
      return;
    }
    char length[16];
    std::snprintf(length, sizeof length, "%5d", static_cast<int>(record.body.size()));
    addHTTPHeader(request, "Content-Length", length);
    request.setBody(record.body);
  }

  // Opens the stream and waits for it, cancellable through the port named
  // `portName` meanwhile. Nothing when it failed to open; its error is then
  // recorded in the connector.
  std::optional<StreamStatus> openAndWait(HTTPStream& stream, const std::string& portName) {
    platform::LocalMessagePort cancelPort(
        portName, [&stream](int32_t messageId) { MyMessagePortCallBack(messageId, &stream); });
    StreamError openError;
    if (!stream.open(openError)) {
      connector.recordExtendedCode(openError.extendedCode());
      return std::nullopt;
    }
    const StreamStatus status = stream.wait(record.timeout);
    cancelPort.invalidate();
    return status;
  }

  // The result of the wait; only a stream at its end hands on a response.
  HTTPConnectorResponse classify(HTTPStream& stream, StreamStatus status) {
    UtilityLog(logger, vorb::DEBUG, kClassName, "HTTP stream status received: %d.",
               static_cast<int>(status));
    if (status == kStreamStatusError) return streamError(stream);
    if (status == kStreamStatusAtEnd) return readResponse(stream);
    return stream.cancelled() ? kHTTPConnectorFailure : kHTTPConnectorTimeout;
  }

  HTTPConnectorResponse streamError(const HTTPStream& stream) {
    const StreamError& error = stream.error();
    UtilityLog(logger, vorb::ERROR, kClassName, "Stream error: %d, %d",
               static_cast<int>(error.domain), static_cast<int>(error.code));
    connector.recordExtendedCode(error.extendedCode());
    return stream.errorResult();
  }

  // The response header into the caller's slot, its fields into the
  // caller's map when there is one, and the body.
  HTTPConnectorResponse readResponse(HTTPStream& stream) {
    response = stream.takeResponseHeader();
    HTTPConnectorResponse result = kHTTPConnectorFailure;
    if (!response) {
      UtilityLog(logger, vorb::ERROR, kClassName, "Unable to get Response Header properties");
    } else {
      result = resultForStatus(response->statusCode);
      if (responseHeaders != nullptr) ReadResponseHeaderFields(*response, *responseHeaders, logger);
    }
    takeBody(stream);
    return result;
  }

  HTTPConnectorResponse resultForStatus(int statusCode) const {
    UtilityLog(logger, vorb::DEBUG, kClassName, "HTTP status code received: %d.", statusCode);
    const HTTPConnectorResponse result = HTTPStream::ResultForStatus(statusCode);
    if (result == kHTTPConnectorProxyAuthenticationRequired) {
      UtilityLog(logger, vorb::ERROR, kClassName,
                 "HTTP Request Status code received: 407. The proxy requires authentication.");
    } else if (result != kHTTPConnectorSuccess) {
      UtilityLog(logger, vorb::ERROR, kClassName, "received response code %d", statusCode);
    }
    return result;
  }

  // The collected bytes replace the caller's body; none leave it as it was.
  void takeBody(HTTPStream& stream) {
    UtilityLog(logger, vorb::DEBUG, kClassName, "Reading HTTP response message...");
    std::string& collected = stream.collectedBody();
    if (collected.empty()) {
      UtilityLog(logger, vorb::ERROR, kClassName, "Response message is empty");
    } else {
      responseBody = std::move(collected);
    }
  }

  // Decodes the caller's body when the caller's map says it is gzip data; a
  // body that does not decode stays as it is.
  void decodeBody() {
    if (responseHeaders == nullptr) return;
    auto encoding = responseHeaders->find("Content-Encoding");
    if (encoding == responseHeaders->end() || encoding->second.find("gzip") == std::string::npos)
      return;
    std::string decoded;
    if (StringUtils::GunzipString(responseBody, decoded)) {
      responseBody = std::move(decoded);
    } else {
      UtilityLog(logger, vorb::WARN, kClassName, "Some error occured in unzip");
    }
  }

  const HTTPRequest& record;
  std::unique_ptr<HTTPResponseMessage>& response;
  std::map<std::string, std::string>* const responseHeaders;
  std::string& responseBody;
  void* const logger;
  HTTPConnector& connector;
};

}  // namespace

void addHTTPHeader(HTTPRequestMessage& request, const std::string& name, const std::string& value) {
  if (name.empty() || value.empty()) return;
  request.setHeaderField(name, value);
}

void addHTTPHeaders(HTTPRequestMessage& request, const HTTPRequest& record) {
  struct Default {
    const char* name;
    const char* value;
    bool wanted;
  };
  const Default defaults[] = {
      {"User-Agent", "Skyloft", true},
      {"Content-Type", "text/xml; charset=utf-8", true},
      {"Connection", "close", true},
      {"Accept-Encoding", "compress, gzip", record.acceptGzip},
  };
  for (const Default& field : defaults) {
    if (field.wanted && record.headers.count(field.name) == 0)
      addHTTPHeader(request, field.name, field.value);
  }
  for (const auto& field : record.headers) addHTTPHeader(request, field.first, field.second);
}

bool applyAuthenticationCredentials(HTTPRequestMessage& request,
                                    const HTTPResponseMessage* response,
                                    const std::string& userName, const std::string& password,
                                    void* logger) {
  std::optional<HTTPAuthentication> authentication;
  if (response != nullptr) authentication = HTTPAuthentication::CreateFromResponse(*response);
  if (!authentication) {
    UtilityLog(logger, vorb::ERROR, kClassName,
               "Failed to create authentication object from response in "
               "applyAuthenticationCredentials");
    return false;
  }
  StreamError error;
  if (!authentication->isValid(error)) {
    UtilityLog(logger, vorb::ERROR, kClassName,
               "Failed to create proxy authentication object. Stream error: %d, %d in "
               "applyAuthenticationCredentials",
               static_cast<int>(error.domain), static_cast<int>(error.code));
    return false;
  }
  if (!platform::IsValidUtf8(userName)) {
    UtilityLog(logger, vorb::ERROR, kClassName,
               "Failed allocate userName obj in applyAuthenticationCredentials");
    return false;
  }
  if (!platform::IsValidUtf8(password)) {
    UtilityLog(logger, vorb::ERROR, kClassName,
               "Failed allocate password obj in applyAuthenticationCredentials");
    return false;
  }
  if (!authentication->applyCredentials(request, userName, password, error)) {
    UtilityLog(logger, vorb::ERROR, kClassName,
               "Failed to apply credentials to authenticate. Stream error: %d, %d in "
               "applyAuthenticationCredentials",
               static_cast<int>(error.domain), static_cast<int>(error.code));
    return false;
  }
  return true;
}

void MyMessagePortCallBack(int32_t messageId, HTTPStream* stream) {
  if (messageId == kCancelMessageId) stream->cancel();
}

HTTPConnectorResponse performHTTPTransaction(HTTPRequestMessage& request,
                                             std::unique_ptr<HTTPResponseMessage>& response,
                                             const HTTPRequest& record,
                                             std::map<std::string, std::string>* responseHeaders,
                                             std::string& responseBody, void* logger,
                                             HTTPConnector* connector) {
  Transaction transaction(record, response, responseHeaders, responseBody, logger, *connector);
  return transaction.run(request);
}

}  // namespace VORBUtils
