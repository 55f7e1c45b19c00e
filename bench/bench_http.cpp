// One authenticated exchange with a local nginx (401, then 200 for the same
// POST with Basic credentials) through HTTPConnector::sendHTTPRequest,
// against libcurl alone making the same two requests with the same fields
// (a fresh handle each, as the connector makes them), in the same run.
// Prints requests per second of both and their ratio. The same exchange sent
// asynchronously (sendHTTPRequestAsync, then waitForAsyncFinish) is measured
// against the synchronous send, and that ratio printed too.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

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

void BM_ConnectorAuthenticatedExchange(benchmark::State& state) {
  const VORBUtils::HTTPRequest request = SignInRequest();
  for (auto _ : state) {
    VORBUtils::HTTPConnector connector;
    connector.setAuthCredentials(kUser, kPassword);
    std::map<std::string, std::string> headers;
    std::string body;
    if (connector.sendHTTPRequest(request, &headers, body) != 0) {
      state.SkipWithError("the exchange failed");
      break;
    }
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(2 * state.iterations());
}

void Answered(VORBUtils::HTTPConnectorResponse result, const std::map<std::string, std::string>*,
              const std::string& body, void* context) {
  *static_cast<int*>(context) = result;
  benchmark::DoNotOptimize(body);
}

void BM_ConnectorAsyncAuthenticatedExchange(benchmark::State& state) {
  const VORBUtils::HTTPRequest request = SignInRequest();
  for (auto _ : state) {
    VORBUtils::HTTPConnector connector;
    connector.setAuthCredentials(kUser, kPassword);
    int result = -1;
    if (connector.sendHTTPRequestAsync(request, &result, Answered) != 0) {
      state.SkipWithError("the send did not start");
      break;
    }
    connector.waitForAsyncFinish();
    if (result != 0) {
      state.SkipWithError("the exchange failed");
      break;
    }
  }
  state.SetItemsProcessed(2 * state.iterations());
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

}  // namespace

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  server.emplace(vorbtest::MakeTempDir("nginx"), kUser, kPassword);
  if (!server->running()) {
    std::fprintf(stderr, "nginx did not start: %s\n", server->errorLog().c_str());
    return 1;
  }
  std::vector<char*> arguments = ArgumentsWithRepetitions(argc, argv, 5);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  double connector = reporter.rate("BM_ConnectorAuthenticatedExchange/real_time");
  double curl = reporter.rate("BM_CurlAuthenticatedExchange/real_time");
  if (connector > 0 && curl > 0) {
    std::printf("\nrequests per second: HTTPConnector %.0f, libcurl alone %.0f\n", connector, curl);
    std::printf("ratio HTTPConnector/libcurl (requests per second): %.2fx\n", connector / curl);
  }
  double async = reporter.rate("BM_ConnectorAsyncAuthenticatedExchange/real_time");
  if (connector > 0 && async > 0) {
    std::printf("requests per second: asynchronous send and wait %.0f, synchronous send %.0f\n", async, connector);
    std::printf("ratio asynchronous/synchronous send (requests per second): %.2fx\n", async / connector);
  }
  benchmark::Shutdown();
  server.reset();
  vorbtest::CleanUpIsolation();
  return 0;
}
