// HTTPConnector: asynchronous sends and the URL helpers.
#include "platform/ports/MessagePort.h"
#include "utils/http/HTTPConnector.h"
#include "utils/logging/UtilityLog.h"
#include "utils/strings/StringUtils.h"

namespace VORBUtils {
namespace {

constexpr char kClassName[] = "HTTPConnector";
constexpr int32_t kCancelMessage = 1;

// On a request thread: the connector it runs for.
thread_local const HTTPConnector* requestThreadOf = nullptr;

}  // namespace

// A thread that cannot be created is reported through the return value alone here: startAsync gets
// no error callback, and the response callback is not called for it.
HTTPConnectorResponse HTTPConnector::sendHTTPRequestAsync(const HTTPRequest& request, void* context,
                                                          HTTPResponseCallback callback) {
  return startAsync(request, context, callback, nullptr, nullptr);
}

HTTPConnectorResponse HTTPConnector::sendHTTPRequestAsync(const HTTPRequest& request, void* context,
                                                          HTTPErrorCallback callback,
                                                          void* errorContext) {
  return startAsync(request, context, nullptr, callback, errorContext);
}

HTTPConnectorResponse HTTPConnector::startAsync(const HTTPRequest& request, void* context,
                                                HTTPResponseCallback callback,
                                                HTTPErrorCallback errorCallback,
                                                void* errorContext) {
  if (mAsyncInProgress) {
    UtilityLog(mLogger, vorb::ERROR, kClassName,
               "SendHTTPRequestAsync: Another async request already in progress ");
    return kHTTPConnectorInvalidArguments;
  }
  if (request.url.empty() || request.method.empty()) {
    UtilityLog(mLogger, vorb::ERROR, kClassName, "SendHTTPRequestAsync: Invalid arguments");
    return kHTTPConnectorInvalidArguments;
  }
  {
    std::lock_guard<std::mutex> lock(mAsyncThreadMutex);
    // The last request thread has ended its work; its handle is joined before
    // a new one takes its place.
    if (mAsyncThread.hasThread()) mAsyncThread.waitForFinish(nullptr, false);
    mAsyncRequest = request;
    mAsyncContext = context;
    mResponseCallback = callback;
    mErrorCallback = errorCallback;
    mErrorContext = errorContext;
    mAsyncInProgress = true;
    if (mAsyncThread.createNativeThread(httpRequestAsyncThread, this, nullptr))
      return kHTTPConnectorSuccess;
    mAsyncInProgress = false;
  }
  // Unlocked: the callback may wait for this connector or send again.
  UtilityLog(mLogger, vorb::ERROR, kClassName, "SendHTTPRequestAsync: Failed in thread creation");
  if (errorCallback != nullptr) {
    errorCallback(HTTPConnectorErrorStruct{kHTTPConnectorFailure, false, 0}, nullptr, std::string(),
                  context, errorContext);
  }
  return kHTTPConnectorFailure;
}

void HTTPConnector::httpRequestAsyncThread(void* argument) {
  if (argument == nullptr) return;
  auto* connector = static_cast<HTTPConnector*>(argument);
  requestThreadOf = connector;
  {
    std::map<std::string, std::string> headers;
    std::string body;
    const HTTPConnectorResponse result =
        connector->sendHTTPRequest(connector->mAsyncRequest, &headers, body);
    if (connector->mResponseCallback != nullptr) {
      connector->mResponseCallback(result, &headers, body, connector->mAsyncContext);
    } else if (connector->mErrorCallback != nullptr) {
      HTTPConnectorErrorStruct outcome{result, false, 0};
      if (connector->isExtendedCodeSet()) {
        outcome.extendedCodeSet = true;
        outcome.extendedCode = connector->getExtendedCode();
      }
      connector->mErrorCallback(outcome, &headers, body, connector->mAsyncContext,
                                connector->mErrorContext);
    }
  }
  connector->mAsyncInProgress = false;
}

void HTTPConnector::cancelCurrentRequest() {
  if (!mAsyncInProgress) return;
  const std::string guid = getCancelPortGUID();
  // Nothing is sent when no transaction waits under that name.
  platform::SendPortMessage("Cancel Port" + StringUtils::NativeToUTF8(guid, nullptr),
                            kCancelMessage);
  std::lock_guard<std::mutex> lock(mCancelPortMutex);
  // A next attempt that has begun meanwhile keeps its own GUID.
  if (mCancelPortGUID == guid) mCancelPortGUID.clear();
}

// The mutex is held during the join, so a send started meanwhile on another thread waits in
// startAsync if it gets as far as the lock.
void HTTPConnector::waitForAsyncFinish() {
  // The request thread (from its callback) cannot wait for itself.
  if (requestThreadOf == this) return;
  std::lock_guard<std::mutex> lock(mAsyncThreadMutex);
  if (mAsyncThread.hasThread()) mAsyncThread.waitForFinish(nullptr, false);
}

std::string HTTPConnector::AddQueryParamsToUrl(
    const std::string& url, const std::multimap<std::string, std::string>& params) {
  std::string result = url;
  bool first = true;
  for (const auto& [key, value] : params) {
    result += first ? "?" : "&";
    result += key;
    result += "=";
    result += value;
    first = false;
  }
  return result;
}

bool HTTPConnector::FillHttpRequestFromUrl(const std::string& urlText, HTTPRequest& request) {
  std::string scheme;
  std::string rest = urlText;
  const size_t separator = urlText.find("://");
  if (separator != std::string::npos) {
    scheme = urlText.substr(0, separator);
    rest = urlText.substr(separator + 3);
  }
  const size_t slash = rest.find('/');
  // The path is cut off first, so an "@" or ":" in it cannot be taken for user-info or a port.
  std::string host = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  // User-info (a password, say) is never part of the host.
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  bool hasPortText = false;
  std::string portText;
  // A bracketed IPv6 host: its colons are its own; a port follows "]:".
  const size_t close = host.size() > 0 && host[0] == '[' ? host.find(']') : std::string::npos;
  // For "[::1]:8080" the bracket closes at 4 and the colon found is at 5, so the port text is
  // "8080" and "[::1]" remains.
  const size_t colon = close != std::string::npos ? host.find(':', close) : host.rfind(':');
  if (colon != std::string::npos && (close == std::string::npos || colon == close + 1)) {
    hasPortText = true;
    portText = host.substr(colon + 1);
    host.erase(colon);
  }
  request.url = host;
  request.path = path;
  if (scheme == "https") {
    request.port = 443;
  } else if (hasPortText) {
    request.port = StringUtils::NativeStringToInt(portText, nullptr);
  } else {
    request.port = 80;
  }
  return true;
}

}  // namespace VORBUtils
