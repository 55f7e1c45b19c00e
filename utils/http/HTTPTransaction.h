#pragma once
// One HTTP transaction of the HTTP client: from a request record to a result
// code, the response header fields and the response body. Used by
// HTTPConnector, which runs one to three transactions per send.
//
// Every log line goes through the utility log chain (UtilityLog.h) with the
// component "HTTPConnector", starting at the given logger. No line holds a
// body, a password or the user-info of a URL.
//
// A transaction runs on the calling thread; the only input from other threads
// is message id 1 on its cancel port "Cancel Port" + the connector's cancel
// GUID, which ends the wait with result 5.

#include <map>
#include <memory>
#include <string>

#include "utils/http/HTTPConnectorResponse.h"
#include "utils/http/HTTPRequest.h"

namespace VORBUtils {

class HTTPConnector;
class HTTPRequestMessage;
class HTTPResponseMessage;
class HTTPStream;

// Runs one transaction. `request` is created from the record when it comes in
// empty and kept as it is otherwise; `response` receives the response header
// of a stream that reached its end (null when none arrived). Header fields go
// into `responseHeaders` when it is given (added to or replacing what it
// holds); the body replaces `responseBody` when there is one, and is decoded
// when "Content-Encoding" names gzip. A stream error is recorded in
// `connector` as its extended code.
HTTPConnectorResponse performHTTPTransaction(HTTPRequestMessage& request,
                                             std::unique_ptr<HTTPResponseMessage>& response,
                                             const HTTPRequest& record,
                                             std::map<std::string, std::string>* responseHeaders,
                                             std::string& responseBody, void* logger,
                                             HTTPConnector* connector);

// Sets the default fields that `record.headers` lacks (exact names), in this
// order: "User-Agent: Skyloft", "Content-Type: text/xml; charset=utf-8",
// "Connection: close", and "Accept-Encoding: compress, gzip" when
// `record.acceptGzip`; then every entry of `record.headers` in key order.
void addHTTPHeaders(HTTPRequestMessage& request, const HTTPRequest& record);

// Sets one field, replacing one of that name, when name and value are both
// non-empty and usable on the wire (a token; printable ASCII).
void addHTTPHeader(HTTPRequestMessage& request, const std::string& name, const std::string& value);

// Answers the challenge of `response` (401 or 407) with the user name and
// password on `request`. False, with an ERROR line, when there is no
// challenge, none can be answered, or the credentials cannot be used.
bool applyAuthenticationCredentials(HTTPRequestMessage& request,
                                    const HTTPResponseMessage* response,
                                    const std::string& userName, const std::string& password,
                                    void* logger);

// The cancel port's handler: message id 1 cancels the stream's wait; any
// other id does nothing.
void MyMessagePortCallBack(int32_t messageId, HTTPStream* stream);

}  // namespace VORBUtils
