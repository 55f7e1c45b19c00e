// One authenticated exchange with a local nginx (401, then 200 for the same
// POST with Basic credentials) through HTTPConnector::sendHTTPRequest,
// against libcurl alone making the same two requests with the same fields
// (a fresh handle each, as the connector makes them), in the same run.
// Prints requests per second of both and their ratio. The same exchange sent
// asynchronously (sendHTTPRequestAsync, then waitForAsyncFinish) is measured
// against the synchronous send made on a thread started for the exchange and
// joined after it (the same work: an asynchronous send starts a thread per
// send), and against the synchronous send on the calling thread; both ratios
// are printed.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "bench/RateReporter.h"
#include "tests/support/SignInServer.h"
#include "tests/support/TestEnv.h"
#include "utils/http/HTTPConnector.h"

namespace {

const char kUser[] = "qlt-user";
const char kPassword[] = "secret";
const char kAnswer[] = "Authorization: Basic cWx0LXVzZXI6c2VjcmV0";  // qlt-user:secret
const char kPath[] = "/authorize";
const char kBody[] = "<authorize/>";

std::optional<vorbtest::SignInServer> server;

// The POST that the connector benchmarks send.
VORBUtils::HTTPRequest SignInRequest() {
  VORBUtils::HTTPRequest request;
  request.url = server->signInURL();
  request.path = kPath;
  request.method = "POST";
  request.body = kBody;
  request.timeout = 10;
  return request;
}

// One exchange of a fresh connector with the server credentials set per
// iteration; `exchange` sends the request and answers its result (-1 when
// the send did not start).
template <typename Exchange>
void ConnectorBenchmark(benchmark::State& state, Exchange exchange) {
  const VORBUtils::HTTPRequest request = SignInRequest();
  for (auto _ : state) {
    VORBUtils::HTTPConnector connector;
    connector.setAuthCredentials(kUser, kPassword);
    if (exchange(connector, request) != 0) {
      state.SkipWithError("the exchange failed");
      break;
    }
  }
  state.SetItemsProcessed(2 * state.iterations());
}

int SendOnThisThread(VORBUtils::HTTPConnector& connector, const VORBUtils::HTTPRequest& request) {
  std::map<std::string, std::string> headers;
  std::string body;
  const int result = connector.sendHTTPRequest(request, &headers, body);
  benchmark::DoNotOptimize(body);
  return result;
}

void Answered(VORBUtils::HTTPConnectorResponse result, const std::map<std::string, std::string>*,
              const std::string& body, void* context) {
  *static_cast<int*>(context) = result;
  benchmark::DoNotOptimize(body);
}

void BM_ConnectorAuthenticatedExchange(benchmark::State& state) {
  ConnectorBenchmark(state, SendOnThisThread);
}

void BM_ConnectorAsyncAuthenticatedExchange(benchmark::State& state) {
  ConnectorBenchmark(
      state, [](VORBUtils::HTTPConnector& connector, const VORBUtils::HTTPRequest& request) {
        int result = -1;
        if (connector.sendHTTPRequestAsync(request, &result, Answered) != 0) return -1;
        connector.waitForAsyncFinish();
        return result;
      });
}

// The baseline of the asynchronous send: the synchronous send, with the same
// header map and body, on a thread of its own that is joined at once.
void BM_ConnectorSyncOnNewThreadExchange(benchmark::State& state) {
  ConnectorBenchmark(
      state, [](VORBUtils::HTTPConnector& connector, const VORBUtils::HTTPRequest& request) {
        int result = -1;
        std::thread exchange([&] { result = SendOnThisThread(connector, request); });
        exchange.join();
        return result;
      });
}

size_t Collect(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// One POST with the connector's fields; the status, or 0 when it failed.
long Post(const std::string& url, bool withAnswer, std::string& body) {
  CURL* easy = curl_easy_init();
  curl_slist* fields = nullptr;
  for (const char* field : {"User-Agent: Skyloft", "Content-Type: text/xml; charset=utf-8",
                            "Connection: close", "Content-Length:    12", "Accept:", "Expect:"})
    fields = curl_slist_append(fields, field);
  if (withAnswer) fields = curl_slist_append(fields, kAnswer);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, fields);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 12L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
  long status = 0;
  if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(fields);
  curl_easy_cleanup(easy);
  return status;
}

void BM_CurlAuthenticatedExchange(benchmark::State& state) {
  const std::string url = server->signInURL() + kPath;
  for (auto _ : state) {
    std::string body;
    if (Post(url, false, body) != 401) {
      state.SkipWithError("the first request was not refused");
      break;
    }
    body.clear();
    if (Post(url, true, body) != 200) {
      state.SkipWithError("the second request was not accepted");
      break;
    }
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(2 * state.iterations());
}

BENCHMARK(BM_ConnectorAuthenticatedExchange)->UseRealTime();
BENCHMARK(BM_CurlAuthenticatedExchange)->UseRealTime();
BENCHMARK(BM_ConnectorAsyncAuthenticatedExchange)->UseRealTime();
BENCHMARK(BM_ConnectorSyncOnNewThreadExchange)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  server.emplace(vorbtest::MakeTempDir("nginx"), kUser, kPassword);
  if (!server->running()) {
    std::fprintf(stderr, "nginx did not start: %s\n", server->errorLog().c_str());
    return 1;
  }
  RateReporter reporter;
  RunBenchmarks(argc, argv, 5, reporter);
  std::printf("\n");
  const char kSync[] = "BM_ConnectorAuthenticatedExchange/real_time";
  const char kAsync[] = "BM_ConnectorAsyncAuthenticatedExchange/real_time";
  PrintRatio(reporter, {"HTTPConnector/libcurl alone (requests per second)", kSync,
                        "BM_CurlAuthenticatedExchange/real_time"});
  PrintRatio(reporter, {"asynchronous send/synchronous send on a new thread (requests per second)",
                        kAsync, "BM_ConnectorSyncOnNewThreadExchange/real_time"});
  PrintRatio(reporter,
             {"asynchronous send/synchronous send on the calling thread (requests per second)",
              kAsync, kSync});
  benchmark::Shutdown();
  server.reset();
  vorbtest::CleanUpIsolation();
  return 0;
}
