#pragma once
// VORBUtils::HTTPConnector: the HTTP client object of the utilities library.
//
// It holds a proxy user name and password, a server user name and password,
// an optional logger and the last stream error, and sends an HTTPRequest
// synchronously: one transaction, repeated once with the server credentials
// after a 401 answer and with the proxy credentials after a 407 answer that
// came from a proxy (then once more with the server credentials after a
// following 401). Answers to challenges stay on the request across the
// attempts of one send, so the third attempt carries both.
//
// Log lines go through the utility log chain with the component
// "HTTPConnector": the logger set with setLogger (a vorb::Logger, not owned),
// else the process-wide hooks. No line holds a password.
//
// Threads: one send at a time, on the calling thread; no lock guards the
// credentials. getCancelPortGUID may be called from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "utils/http/HTTPConnectorResponse.h"
#include "utils/http/HTTPRequest.h"

namespace VORBUtils {

class HTTPRequestMessage;
class HTTPResponseMessage;

class HTTPConnector {
 public:
  HTTPConnector();
  ~HTTPConnector();
  HTTPConnector(const HTTPConnector&) = delete;
  HTTPConnector& operator=(const HTTPConnector&) = delete;

  // A vorb::Logger or null; stored unchecked.
  void setLogger(void* logger);

  // False (with an ERROR line) and nothing stored when userName is empty.
  bool setProxyCredentials(const std::string& userName, const std::string& password);
  // False and nothing stored when userName is empty; logs nothing.
  bool setAuthCredentials(const std::string& userName, const std::string& password);

  // Sends the request and waits for the outcome (see HTTPConnectorResponse).
  // Header fields of every response read are added to `responseHeaders`
  // (never emptied here) when it is given; `responseBody` receives the last
  // body, and is emptied before each retry.
  HTTPConnectorResponse sendHTTPRequest(const HTTPRequest& request,
                                        std::map<std::string, std::string>* responseHeaders,
                                        std::string& responseBody);

  // The GUID naming the cancel port of the current (or last) transaction.
  std::string getCancelPortGUID() const;
  // The last stream error: domain in the low 32 bits, code in the high 32
  // bits; once set, isExtendedCodeSet stays true for the connector's life.
  int64_t getExtendedCode() const;
  bool isExtendedCodeSet() const;

 private:
  friend HTTPConnectorResponse performHTTPTransaction(HTTPRequestMessage&,
                                                      std::unique_ptr<HTTPResponseMessage>&,
                                                      const HTTPRequest&,
                                                      std::map<std::string, std::string>*,
                                                      std::string&, void*, HTTPConnector*);

  // One attempt: a new cancel GUID, then one transaction.
  HTTPConnectorResponse attempt(HTTPRequestMessage& requestMessage,
                                std::unique_ptr<HTTPResponseMessage>& responseMessage,
                                const HTTPRequest& request,
                                std::map<std::string, std::string>* responseHeaders,
                                std::string& responseBody);

  std::string mProxyUserName;
  std::string mProxyPassword;
  void* mLogger = nullptr;
  mutable std::mutex mCancelPortMutex;  // guards mCancelPortGUID
  std::string mCancelPortGUID;
  std::string mAuthUserName;
  std::string mAuthPassword;
  bool mExtendedCodeSet = false;
  int64_t mExtendedCode = 0;
};

}  // namespace VORBUtils
