// The HTTP client's one file that includes libcurl, and the one table of what
// each outcome of a transfer means for the caller:
//
// | outcome of the transfer                         | stream error (domain, code)  | result     |
// |-------------------------------------------------|------------------------------|------------|
// | complete response, status 407                   | -                            | 190        |
// | complete response, status 401 to 599 but 407    | -                            | the status |
// | complete response, any other status             | -                            | 0          |
// |   (1xx to 3xx, 400, 600 and above)              |                              |            |
// | the proxy answered the tunnel request (CONNECT) | - (its answer is the         | as above   |
// |   with anything but 2xx                         |   response: 407 gives 190)   |            |
// | connection closed before a response header      | -                            | 5          |
// | time-out (0 or less: nothing is connected)      | -                            | 2          |
// | cancelled through the cancel port               | -                            | 5          |
// | transfer could not be set up at all             | transfer, libcurl's code     | 5          |
// | connect refused or failed; send or receive      | POSIX, errno                 | 65         |
// |   failed                                        |                              |            |
// | host or proxy name not resolved (".invalid"     | name resolution, EAI_NONAME  | 66         |
// |   names fail without asking the resolver)       |                              |            |
// | answer not HTTP, cut short, HTTP/0.9            | HTTP, libcurl's code         | 68         |
// | body longer than "http_max_body_bytes" allows   | HTTP, -1002                  | 68         |
// |   (default 64 MiB): the transfer stops there    |                              |            |
// | proxy setting with a scheme other than http or  | system configuration, -1     | 69         |
// |   https                                         |                              |            |
// | TLS: self-signed certificate or untrusted root  | TLS, -9812                   | 97         |
// |   (OpenSSL verify results 18, 19)               |                              |            |
// | TLS: issuer unknown (verify results 2, 20, 21)  | TLS, -9813                   | 98         |
// | TLS: certificate expired (verify result 10)     | TLS, -9814                   | 99         |
// | TLS: any other failure, wrong host name too     | TLS, libcurl's code          | 70         |
// | any other libcurl failure                       | transfer, libcurl's code     | 70         |
// |   (of libcurl's multi interface: minus its code)|                              |            |
// | memory ran out while the response was collected | transfer, CURLE_OUT_OF_MEMORY| 70         |
//
// Results 4 (empty url or method) and 191 (407 again after the proxy
// credentials) are the connector's (HTTPConnector.cpp); 5 for a request that
// cannot be made or a challenge that cannot be answered is the transaction's
// (HTTPTransaction.cpp). The domains OS status, Mach (65) and network services
// (67) have no Linux outcome.
#include "utils/http/HTTPStream.h"

#include <curl/curl.h>
#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <mutex>

#include "platform/settings/Settings.h"
#include "utils/http/HTTPProxySettings.h"
#include "utils/http/HTTPRequestMessage.h"
#include "utils/http/HTTPSyntax.h"

namespace VORBUtils {
namespace {

using httpsyntax::EqualsIgnoringCase;

// OpenSSL's verify results (X509_V_ERR_*), as libcurl reports them.
constexpr long kVerifyUnableToGetIssuerCert = 2;
constexpr long kVerifyCertHasExpired = 10;
constexpr long kVerifyDepthZeroSelfSigned = 18;
constexpr long kVerifySelfSignedInChain = 19;
constexpr long kVerifyUnableToGetIssuerLocally = 20;
constexpr long kVerifyUnableToVerifyLeaf = 21;

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// One part of a parsed URL ("" when it has none).
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::string();
  std::string value(text);
  curl_free(text);
  return value;
}

// Names under the special-use domain "invalid" never resolve (RFC 6761).
bool IsInvalidName(std::string host) {
  while (!host.empty() && host.back() == '.') host.pop_back();
  return EqualsIgnoringCase(host, "invalid") ||
         (host.size() > 8 && EqualsIgnoringCase(host.substr(host.size() - 8), ".invalid"));
}

bool Append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// The stream error of a failed transfer (rows of the table above).
StreamError ErrorOfTransfer(CURLcode code, CURL* easy) {
  long osErrno = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return {kStreamErrorDomainPOSIX, static_cast<int32_t>(osErrno != 0 ? osErrno : ECONNREFUSED)};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return {kStreamErrorDomainPOSIX, static_cast<int32_t>(osErrno != 0 ? osErrno : ECONNRESET)};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {kStreamErrorDomainNetDB, EAI_NONAME};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_RANGE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
      return {kStreamErrorDomainHTTP, code};
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
      switch (verify) {
        case kVerifyDepthZeroSelfSigned:
        case kVerifySelfSignedInChain:
          return {kStreamErrorDomainTLS, kTLSUnknownRootCertificate};
        case kVerifyUnableToGetIssuerCert:
        case kVerifyUnableToGetIssuerLocally:
        case kVerifyUnableToVerifyLeaf:
          return {kStreamErrorDomainTLS, kTLSNoRootCertificate};
        case kVerifyCertHasExpired:
          return {kStreamErrorDomainTLS, kTLSCertificateExpired};
        default:
          return {kStreamErrorDomainTLS, code};
      }
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return {kStreamErrorDomainTLS, code};
    default:
      return {kStreamErrorDomainTransfer, code};
  }
}

// Collects the header blocks of a transfer; a new status line starts a new
// block, so the last block is the final response (or the proxy's answer to a
// refused tunnel request). The proxy's 2xx answer to a tunnel request is not
// a response and is dropped.
class HeaderCollector {
 public:
  void expectTunnelAnswer() { tunnelAnswerPending_ = true; }

  void line(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text.size() >= 5 && text.substr(0, 5) == "HTTP/") {
      block_ = std::make_unique<HTTPResponseMessage>();
      block_->statusCode = StatusOf(text);
      return;
    }
    if (!block_) return;
    if (text.empty()) {
      block_->headerComplete = true;
      if (tunnelAnswerPending_) {
        tunnelAnswerPending_ = false;
        if (block_->statusCode >= 200 && block_->statusCode <= 299) block_.reset();
      }
      return;
    }
    if ((text[0] == ' ' || text[0] == '\t') && !block_->fields.empty()) {
      std::string_view more = httpsyntax::TrimBlanks(text);
      if (!more.empty()) block_->fields.back().second.append(" ").append(more);
      return;
    }
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    block_->fields.emplace_back(std::string(httpsyntax::TrimBlanks(text.substr(0, colon))),
                                std::string(httpsyntax::TrimBlanks(text.substr(colon + 1))));
  }

  std::unique_ptr<HTTPResponseMessage> take() { return std::move(block_); }
  bool any() const { return block_ != nullptr; }

 private:
  static int StatusOf(std::string_view statusLine) {
    size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos) return 0;
    int status = 0;
    for (size_t i = blank + 1; i < statusLine.size() && i < blank + 4; ++i) {
      if (statusLine[i] < '0' || statusLine[i] > '9') return 0;
      status = status * 10 + (statusLine[i] - '0');
    }
    return status;
  }

  std::unique_ptr<HTTPResponseMessage> block_;
  bool tunnelAnswerPending_ = false;
};

// The most body bytes one response may bring, from the setting
// "http_max_body_bytes" (decimal; anything else gives the default).
size_t MaxBodyBytes() {
  constexpr size_t kDefault = size_t{64} << 20;
  const std::string text = platform::SettingOr(platform::settings::kHttpMaxBodyBytes);
  if (text.empty() || text.size() > 18) return kDefault;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefault;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value;
}

// What the callbacks of one transfer write into. A callback never lets an
// exception into libcurl's C frames: it records why it stopped and returns a
// short count, which aborts the transfer.
struct CallbackSink {
  enum Stop { kNone, kBodyTooLarge, kOutOfMemory };
  std::string body;
  size_t maxBody = 0;
  HeaderCollector headers;
  Stop stop = kNone;
};

size_t CollectBodyBytes(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<CallbackSink*>(target);
  const size_t bytes = size * count;
  if (bytes > sink->maxBody - std::min(sink->maxBody, sink->body.size())) {
    sink->stop = CallbackSink::kBodyTooLarge;
    return 0;
  }
  try {
    sink->body.append(data, bytes);
  } catch (...) {
    sink->stop = CallbackSink::kOutOfMemory;
    return 0;
  }
  return bytes;
}

size_t CollectHeaderLine(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<CallbackSink*>(target);
  try {
    sink->headers.line(std::string_view(data, size * count));
  } catch (...) {
    sink->stop = CallbackSink::kOutOfMemory;
    return 0;
  }
  return size * count;
}

}  // namespace

struct HTTPStream::Transfer {
  const HTTPRequestMessage& request;
  CurlUrl url;
  std::string scheme;
  std::string host;
  bool useProxy = false;
  std::string proxyUrl;
  std::string tunnelTarget;
  // A failure known before any connection (the proxy setting, a name that
  // cannot resolve); reported by wait() as the stream's error.
  std::optional<StreamError> knownError;

  CurlEasy easy;
  CurlMulti multi;
  CurlList serverHeaders;
  CurlList proxyHeaders;
  CallbackSink sink;
  HeaderCollector& headers = sink.headers;
  bool added = false;

  explicit Transfer(const HTTPRequestMessage& message) : request(message) {}
  ~Transfer() {
    if (added) curl_multi_remove_handle(multi.get(), easy.get());
  }

  bool parseUrl();
  void chooseProxy();
  bool configure();
};

bool HTTPStream::Transfer::parseUrl() {
  url.reset(curl_url());
  if (!url ||
      curl_url_set(url.get(), CURLUPART_URL, request.url().c_str(), CURLU_PATH_AS_IS) != CURLUE_OK)
    return false;
  scheme = UrlPart(url.get(), CURLUPART_SCHEME);
  host = UrlPart(url.get(), CURLUPART_HOST);
  if ((scheme != "http" && scheme != "https") || host.empty()) return false;
  // Credentials in the URL are never sent: only the connector answers challenges.
  curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_OPTIONS, nullptr, 0);
  tunnelTarget = host + ":" + UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return true;
}

void HTTPStream::Transfer::chooseProxy() {
  HTTPProxyChoice choice = ProxyForRequest(scheme, host);
  if (!choice.useProxy) {
    if (IsInvalidName(host)) knownError = StreamError{kStreamErrorDomainNetDB, EAI_NONAME};
    return;
  }
  useProxy = true;
  std::string setting = choice.proxy;
  if (setting.find("://") == std::string::npos) setting.insert(0, "http://");
  CurlUrl proxy(curl_url());
  std::string proxyScheme, proxyHost;
  if (proxy && curl_url_set(proxy.get(), CURLUPART_URL, setting.c_str(),
                            CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    proxyScheme = UrlPart(proxy.get(), CURLUPART_SCHEME);
    proxyHost = UrlPart(proxy.get(), CURLUPART_HOST);
  }
  if ((proxyScheme != "http" && proxyScheme != "https") || proxyHost.empty()) {
    knownError = StreamError{kStreamErrorDomainSystemConfiguration, kProxySchemeUnsupported};
    return;
  }
  if (IsInvalidName(proxyHost)) knownError = StreamError{kStreamErrorDomainNetDB, EAI_NONAME};
  curl_url_set(proxy.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(proxy.get(), CURLUPART_PASSWORD, nullptr, 0);
  proxyUrl = UrlPart(proxy.get(), CURLUPART_URL);
}

bool HTTPStream::Transfer::configure() {
  CURL* handle = easy.get();
  const bool tunnel = useProxy && scheme == "https";
  if (tunnel) headers.expectTunnelAnswer();
  // Every field goes to whoever receives the request line; through a tunnel
  // the proxy's answer goes on the CONNECT request alone.
  for (const auto& field : request.headerFields()) {
    const bool toProxy = tunnel && EqualsIgnoringCase(field.first, "Proxy-Authorization");
    if (!Append(toProxy ? proxyHeaders : serverHeaders, field.first + ": " + field.second))
      return false;
  }
  // Fields that libcurl would otherwise add of its own.
  for (const char* name : {"Accept", "Expect", "Content-Type"}) {
    if (request.headerField(name) == nullptr && !Append(serverHeaders, std::string(name) + ":"))
      return false;
  }
  const std::string caFile = platform::SettingOr(platform::settings::kCaFile);
  sink.maxBody = MaxBodyBytes();
  const std::string_view body = request.body();

  bool ok = curl_easy_setopt(handle, CURLOPT_CURLU, url.get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROXY, useProxy ? proxyUrl.c_str() : "") == CURLE_OK &&
            // libcurl would otherwise apply "no_proxy" again by rules of its own.
            curl_easy_setopt(handle, CURLOPT_NOPROXY, "") == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, serverHeaders.get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_PROXYHEADER, proxyHeaders.get()) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectBodyBytes) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CollectHeaderLine) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HEADERDATA, &sink) == CURLE_OK;
  if (ok && !caFile.empty()) {
    ok = curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_PROXY_CAINFO, caFile.c_str()) == CURLE_OK;
  }
  if (!ok) return false;

  const std::string& method = request.method();
  if (method == "HEAD") return curl_easy_setopt(handle, CURLOPT_NOBODY, 1L) == CURLE_OK;
  if (method != "GET" &&
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str()) != CURLE_OK)
    return false;
  if (body.empty()) return true;
  // The request's own Content-Length field keeps libcurl from adding one.
  return curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(body.size())) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
}

HTTPStream::HTTPStream(const HTTPRequestMessage& request) {
  InitialiseCurlOnce();
  auto transfer = std::make_unique<Transfer>(request);
  transfer->multi.reset(curl_multi_init());
  if (!transfer->multi || !transfer->parseUrl()) return;
  transfer->chooseProxy();
  transfer_ = std::move(transfer);
}

HTTPStream::~HTTPStream() = default;

bool HTTPStream::created() const { return transfer_ != nullptr; }

bool HTTPStream::open(StreamError& error) {
  Transfer& transfer = *transfer_;
  transfer.easy.reset(curl_easy_init());
  if (!transfer.easy) {
    error = {kStreamErrorDomainTransfer, CURLE_FAILED_INIT};
    return false;
  }
  if (!transfer.configure()) {
    error = {kStreamErrorDomainTransfer, CURLE_BAD_FUNCTION_ARGUMENT};
    return false;
  }
  CURLMcode added = curl_multi_add_handle(transfer.multi.get(), transfer.easy.get());
  if (added != CURLM_OK) {
    error = {kStreamErrorDomainTransfer,
             added == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT};
    return false;
  }
  transfer.added = true;
  return true;
}

StreamStatus HTTPStream::wait(int timeoutSeconds) {
  Transfer& transfer = *transfer_;
  if (timeoutSeconds <= 0) return kStreamStatusOpening;
  if (transfer.knownError) {
    error_ = *transfer.knownError;
    return kStreamStatusError;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  CURLM* multi = transfer.multi.get();
  CURL* easy = transfer.easy.get();
  for (;;) {
    int running = 0;
    CURLMcode performed = curl_multi_perform(multi, &running);
    if (performed != CURLM_OK) {
      error_ = {kStreamErrorDomainTransfer, -static_cast<int32_t>(performed)};
      return kStreamStatusError;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != easy) continue;
      CURLcode code = message->data.result;
      long connectCode = 0;
      curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
      if (transfer.sink.stop == CallbackSink::kBodyTooLarge) {
        error_ = {kStreamErrorDomainHTTP, kHTTPBodyTooLarge};
        return kStreamStatusError;
      }
      if (transfer.sink.stop == CallbackSink::kOutOfMemory) {
        error_ = {kStreamErrorDomainTransfer, CURLE_OUT_OF_MEMORY};
        return kStreamStatusError;
      }
      if (code == CURLE_OK || code == CURLE_GOT_NOTHING) return kStreamStatusAtEnd;
      if (code == CURLE_OPERATION_TIMEDOUT) return kStreamStatusOpen;
      if (connectCode != 0 && (connectCode < 200 || connectCode > 299) && transfer.headers.any())
        return kStreamStatusAtEnd;  // the proxy refused the tunnel: its answer is the response
      error_ = ErrorOfTransfer(code, easy);
      return kStreamStatusError;
    }
    if (cancelled_.load()) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    CURLMcode polled = curl_multi_poll(
        multi, nullptr, 0, static_cast<int>(std::min<int64_t>(left.count(), 1000)), nullptr);
    if (polled != CURLM_OK) {
      error_ = {kStreamErrorDomainTransfer, -static_cast<int32_t>(polled)};
      return kStreamStatusError;
    }
  }
  curl_off_t connected = 0;
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
  return connected > 0 ? kStreamStatusOpen : kStreamStatusOpening;
}

void HTTPStream::cancel() {
  cancelled_.store(true);
  if (transfer_) curl_multi_wakeup(transfer_->multi.get());
}

HTTPConnectorResponse HTTPStream::errorResult() const { return ResultForStreamError(error_); }

std::unique_ptr<HTTPResponseMessage> HTTPStream::takeResponseHeader() {
  std::unique_ptr<HTTPResponseMessage> response = transfer_->headers.take();
  if (response) {
    long connectCode = 0;
    curl_easy_getinfo(transfer_->easy.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode);
    response->throughProxy = transfer_->useProxy;
    if (transfer_->useProxy && transfer_->scheme == "https") {
      response->tunnelAnswer = connectCode < 200 || connectCode > 299;
      response->tunnelTarget = transfer_->tunnelTarget;
    }
  }
  return response;
}

std::string& HTTPStream::collectedBody() { return transfer_->sink.body; }

HTTPConnectorResponse HTTPStream::ResultForStatus(int status) {
  if (status == 407) return kHTTPConnectorProxyAuthenticationRequired;
  if (status >= 401 && status <= 599) return static_cast<HTTPConnectorResponse>(status);
  return kHTTPConnectorSuccess;
}

HTTPConnectorResponse HTTPStream::ResultForStreamError(const StreamError& error) {
  switch (error.domain) {
    case kStreamErrorDomainPOSIX:
    case kStreamErrorDomainOSStatus:
    case kStreamErrorDomainMach:
      return kHTTPConnectorPOSIXError;
    case kStreamErrorDomainNetDB:
      return kHTTPConnectorNameResolutionError;
    case kStreamErrorDomainNetServices:
      return kHTTPConnectorNetServicesError;
    case kStreamErrorDomainHTTP:
      return kHTTPConnectorHTTPError;
    case kStreamErrorDomainSystemConfiguration:
      return kHTTPConnectorSystemConfigurationError;
    case kStreamErrorDomainTLS:
      if (error.code <= kTLSUnknownRootCertificate && error.code >= kTLSCertificateExpired)
        return static_cast<HTTPConnectorResponse>(-9715 - error.code);
      return kHTTPConnectorOtherStreamError;
    default:
      return kHTTPConnectorOtherStreamError;
  }
}

}  // namespace VORBUtils
