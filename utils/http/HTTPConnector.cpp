#include "utils/http/HTTPConnector.h"

#include "utils/http/HTTPRequestMessage.h"
#include "utils/http/HTTPResponseMessage.h"
#include "utils/http/HTTPTransaction.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/strings/StringUtils.h"

namespace VORBUtils {

namespace {
constexpr char kClassName[] = "HTTPConnector";
}  // namespace

HTTPConnector::HTTPConnector() = default;
// The request thread reads this connector to its end.
HTTPConnector::~HTTPConnector() { waitForAsyncFinish(); }

void HTTPConnector::setLogger(void* logger) { mLogger = logger; }

bool HTTPConnector::setProxyCredentials(const std::string& userName, const std::string& password) {
  if (userName.empty()) {
    UtilityLog(mLogger, vorb::ERROR, kClassName,
               "Empty userName while setting proxy credentials for HTTP request");
    return false;
  }
  mProxyUserName = userName;
  mProxyPassword = password;
  return true;
}

bool HTTPConnector::setAuthCredentials(const std::string& userName, const std::string& password) {
  if (userName.empty()) return false;
  mAuthUserName = userName;
  mAuthPassword = password;
  return true;
}

HTTPConnectorResponse HTTPConnector::attempt(HTTPRequestMessage& requestMessage,
                                             std::unique_ptr<HTTPResponseMessage>& responseMessage,
                                             const HTTPRequest& request,
                                             std::map<std::string, std::string>* responseHeaders,
                                             std::string& responseBody) {
  std::string guid;
  StringUtils::GUIDString(guid);
  {
    // The lock covers only the assignment. Holding it during the transaction would block
    // getCancelPortGUID until the network work ended.
    std::lock_guard<std::mutex> lock(mCancelPortMutex);
    mCancelPortGUID = guid;
  }
  return performHTTPTransaction(requestMessage, responseMessage, request, responseHeaders,
                                responseBody, mLogger, this);
}

HTTPConnectorResponse HTTPConnector::sendHTTPRequest(
    const HTTPRequest& request, std::map<std::string, std::string>* responseHeaders,
    std::string& responseBody) {
  // Checked before the first attempt, so a refused call leaves the cancel GUID, headers and body
  // as they were.
  if (request.url.empty() || request.method.empty()) {
    UtilityLog(mLogger, vorb::ERROR, kClassName, "Invalid arguments to SendHTTPRequest");
    return kHTTPConnectorInvalidArguments;
  }
  HTTPRequestMessage requestMessage;
  std::unique_ptr<HTTPResponseMessage> responseMessage;
  // Must follow an attempt, because the challenge comes from the response that attempt left. The
  // body is cleared first, so a failure to apply credentials returns no text of the refused
  // response.
  auto retryWith = [&](const std::string& userName, const std::string& password) {
    responseBody.clear();
    if (!applyAuthenticationCredentials(requestMessage, responseMessage.get(), userName, password,
                                        mLogger))
      return kHTTPConnectorFailure;
    return attempt(requestMessage, responseMessage, request, responseHeaders, responseBody);
  };

  HTTPConnectorResponse result =
      attempt(requestMessage, responseMessage, request, responseHeaders, responseBody);
  // This retry's result is final, even if it is another 401 or a 407. It also runs when no server
  // credentials were stored, with empty strings.
  if (result == kHTTPConnectorUnauthorized) return retryWith(mAuthUserName, mAuthPassword);
  if (result != kHTTPConnectorProxyAuthenticationRequired) return result;
  // A 407 is answered only when it came from a proxy the request went through.
  if (!responseMessage || !responseMessage->throughProxy) return result;
  result = retryWith(mProxyUserName, mProxyPassword);
  if (result == kHTTPConnectorUnauthorized) return retryWith(mAuthUserName, mAuthPassword);
  // A second 407 means the proxy rejected the stored credentials. With no proxy user name stored
  // there was nothing to reject, so the plain 407 result stays.
  if (result == kHTTPConnectorProxyAuthenticationRequired && !mProxyUserName.empty())
    return kHTTPConnectorProxyCredentialsRefused;
  return result;
}

std::string HTTPConnector::getCancelPortGUID() const {
  // The returned copy is made while the lock is held, so a new attempt cannot change the string
  // midway.
  std::lock_guard<std::mutex> lock(mCancelPortMutex);
  return mCancelPortGUID;
}

int64_t HTTPConnector::getExtendedCode() const { return mExtendedCode; }

bool HTTPConnector::isExtendedCodeSet() const { return mExtendedCodeSet; }

void HTTPConnector::recordExtendedCode(int64_t extendedCode) {
  mExtendedCodeSet = true;
  mExtendedCode = extendedCode;
}

}  // namespace VORBUtils
