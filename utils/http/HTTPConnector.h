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
// An asynchronous send runs the same send on a thread of its own
// (sendHTTPRequestAsync) and reports through a callback on that thread; one
// runs at a time per connector. The destructor waits for the request thread.
//
// Threads: one send at a time, on the calling thread; no lock guards the
// credentials. getCancelPortGUID, cancelCurrentRequest and waitForAsyncFinish
// may be called from any thread while an asynchronous send runs.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "utils/http/HTTPConnectorResponse.h"
#include "utils/http/HTTPRequest.h"
#include "utils/locks/NativeThread.h"

namespace VORBUtils {

// The outcome of an asynchronous send for the second kind of callback.
struct HTTPConnectorErrorStruct {
  int32_t responseCode;  // the HTTPConnectorResponse of the send
  bool extendedCodeSet;  // the connector had recorded a stream error
  int64_t extendedCode;  // that error (as getExtendedCode); meaningful when set
};

// Callbacks of an asynchronous send. The header map and the body are valid
// only during the call; the callee copies what it keeps.
using HTTPResponseCallback = void (*)(HTTPConnectorResponse result,
                                      const std::map<std::string, std::string>* headers,
                                      const std::string& body, void* context);
using HTTPErrorCallback = void (*)(HTTPConnectorErrorStruct outcome,
                                   const std::map<std::string, std::string>* headers,
                                   const std::string& body, void* context, void* errorContext);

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

  // Starts the send on a thread of its own and returns at once: 0 started;
  // 4 (with an ERROR line) when one is running already or url or method is
  // empty, every asynchronous field then as it was; 5 when the thread could
  // not start (the second kind then calls its callback at once, on the
  // calling thread, with 5, no headers and an empty body). A finished request
  // thread not yet waited for is joined first. The callback runs on the
  // request thread once the send has ended; the connector must outlive it.
  HTTPConnectorResponse sendHTTPRequestAsync(const HTTPRequest& request, void* context,
                                             HTTPResponseCallback callback);
  HTTPConnectorResponse sendHTTPRequestAsync(const HTTPRequest& request, void* context,
                                             HTTPErrorCallback callback, void* errorContext);
  // The request thread's body; the argument is the connector (null: nothing).
  static void httpRequestAsyncThread(void* connector);
  // Asks the transaction of the running asynchronous send to end (it then
  // gives 5) and empties the cancel GUID. Nothing while none runs; a cancel
  // between two attempts is lost.
  void cancelCurrentRequest();
  // Joins the request thread when there is one; returns at once when called
  // on the request thread itself.
  void waitForAsyncFinish();

  // The URL followed by "?" and "key=value" pairs joined by "&", in the
  // multimap's order; nothing is escaped and a "?" already in the URL is not
  // looked at.
  static std::string AddQueryParamsToUrl(const std::string& url,
                                         const std::multimap<std::string, std::string>& params);
  // Splits "scheme://[user-info@]host[:port]/path" into the request's url
  // (the host), path (without its "/") and port (443 for the scheme exactly
  // "https", else the port text's number, else 80); user-info is dropped and
  // a bracketed IPv6 host keeps its colons. Other fields stay. Always true.
  static bool FillHttpRequestFromUrl(const std::string& urlText, HTTPRequest& request);

  // The GUID naming the cancel port of the current (or last) transaction.
  std::string getCancelPortGUID() const;
  // The last stream error: domain in the low 32 bits, code in the high 32
  // bits; once set, isExtendedCodeSet stays true for the connector's life.
  int64_t getExtendedCode() const;
  bool isExtendedCodeSet() const;
  // Records a stream error of one of this connector's transactions as the
  // extended code. Called by the transaction, on the thread that runs it.
  void recordExtendedCode(int64_t extendedCode);

 private:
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

  // The asynchronous send. Written by the starting thread before the request
  // thread starts, read by the request thread; mAsyncInProgress is cleared
  // by the request thread once its callback has returned.
  HTTPRequest mAsyncRequest;
  void* mAsyncContext = nullptr;
  HTTPResponseCallback mResponseCallback = nullptr;
  HTTPErrorCallback mErrorCallback = nullptr;
  void* mErrorContext = nullptr;
  std::mutex mAsyncThreadMutex;  // guards mAsyncThread
  NativeThread mAsyncThread;
  std::atomic<bool> mAsyncInProgress{false};

  HTTPConnectorResponse startAsync(const HTTPRequest& request, void* context,
                                   HTTPResponseCallback callback, HTTPErrorCallback errorCallback,
                                   void* errorContext);
};

}  // namespace VORBUtils
