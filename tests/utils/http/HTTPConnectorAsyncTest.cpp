// Asynchronous sends against the scripted server, and the URL helpers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/http/HTTPTestSupport.h"
#include "utils/strings/StringUtils.h"

namespace {

using httptest::Action;
using httptest::Reply;
using vorbtest::ScriptedHTTPServer;
using VORBUtils::HTTPConnector;
using VORBUtils::HTTPConnectorErrorStruct;
using VORBUtils::HTTPConnectorResponse;
using VORBUtils::HTTPRequest;

// The logged text is compared whole, so the trailing space counts.
const char kBusy[] = "SendHTTPRequestAsync: Another async request already in progress ";
const char kInvalid[] = "SendHTTPRequestAsync: Invalid arguments";

// The path has a field of its own, so the url passed in carries only scheme, host and port.
HTTPRequest Post(const std::string& url, int timeout = 10) {
  HTTPRequest request;
  request.url = url;
  request.path = "/authorize";
  request.method = "POST";
  request.body = "payload";
  request.timeout = timeout;
  return request;
}

// What one callback saw, from whichever kind.
struct Seen {
  // The callback writes on the request thread while a test may be polling callCount, so both take
  // this lock. Tests read the other fields without it only after waiting for the request or
  // joining the thread that did.
  std::mutex mutex;
  int calls = 0;
  // No send reports -1, and 0 means success, so a callback that never ran can't pass for a good
  // one.
  int result = -1;
  bool extendedCodeSet = false;
  int64_t extendedCode = 0;
  bool hadHeaders = false;
  std::map<std::string, std::string> headers;
  std::string body;
  void* context = nullptr;
  void* errorContext = nullptr;
  pthread_t thread{};

  void record(int code, const std::map<std::string, std::string>* map, const std::string& text,
              void* first, void* second) {
    std::lock_guard<std::mutex> lock(mutex);
    ++calls;
    result = code;
    hadHeaders = map != nullptr;
    if (map != nullptr) headers = *map;
    body = text;
    context = first;
    errorContext = second;
    thread = pthread_self();
  }
  int callCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

// Both contexts point at the Seen record; a test tells them apart by offset.
Seen* SeenOf(void* context) { return static_cast<Seen*>(context); }

// This kind is given no error context and no extended code, so the record gets a null pointer and
// the extended fields keep their defaults.
void FirstKind(HTTPConnectorResponse result, const std::map<std::string, std::string>* headers,
               const std::string& body, void* context) {
  SeenOf(context)->record(result, headers, body, context, nullptr);
}

void SecondKind(HTTPConnectorErrorStruct outcome, const std::map<std::string, std::string>* headers,
                const std::string& body, void* context, void* errorContext) {
  Seen* seen = SeenOf(context);
  seen->record(outcome.responseCode, headers, body, context, errorContext);
  // record has released the mutex by now; taking it earlier would deadlock, as std::mutex can't be
  // locked twice by one thread. The call is therefore counted shortly before the extended fields
  // are set, so a test that needs them must wait for the request to finish and not merely for
  // callCount.
  std::lock_guard<std::mutex> lock(seen->mutex);
  seen->extendedCodeSet = outcome.extendedCodeSet;
  seen->extendedCode = outcome.extendedCode;
}

TEST(AsyncSend, BothKindsReportOnTheRequestThread) {
  for (bool second : {false, true}) {
    ScriptedHTTPServer server;
    server.Then(Reply(200, {{"X-Answer", "yes"}}, "hello"));
    HTTPConnector connector;
    Seen seen;
    // Only its address matters: it gives the error context a value different from that of the
    // first context.
    int marker = 0;
    const HTTPConnectorResponse started =
        second ? connector.sendHTTPRequestAsync(Post(server.url()), &seen, SecondKind, &marker)
               : connector.sendHTTPRequestAsync(Post(server.url()), &seen, FirstKind);
    EXPECT_EQ(started, VORBUtils::kHTTPConnectorSuccess);
    connector.waitForAsyncFinish();
    connector.waitForAsyncFinish();  // nothing left to wait for: returns at once
    ASSERT_EQ(seen.calls, 1) << second;
    EXPECT_EQ(seen.result, 0);
    // pthread_self is the test's thread here, so the callback must have run on another one.
    EXPECT_FALSE(pthread_equal(seen.thread, pthread_self()));
    EXPECT_TRUE(seen.hadHeaders);
    EXPECT_EQ(seen.headers["X-Answer"], "yes");
    EXPECT_EQ(seen.body, "hello");
    EXPECT_EQ(seen.context, &seen);
    EXPECT_EQ(seen.errorContext, second ? static_cast<void*>(&marker) : nullptr);
    EXPECT_FALSE(seen.extendedCodeSet);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].requestLine, "POST /authorize HTTP/1.1");
    EXPECT_EQ(server.Requests()[0].body, "payload");
  }
}

TEST(AsyncSend, RefusesASecondSendWhileOneRunsAndACancelEndsItWithFive) {
  ScriptedHTTPServer server;
  // The first request gets no reply and so stays in progress until it is cancelled; the 200 is
  // left for the send at the end.
  server.Then(Action::Silent());
  server.Then(Reply(200));
  httptest::ScopedLogCapture log;
  HTTPConnector connector;
  Seen first, other;
  ASSERT_EQ(connector.sendHTTPRequestAsync(Post(server.url()), &first, FirstKind), 0);
  // Once the server holds the request, the refusals and the cancel below are sure to meet a
  // running send.
  ASSERT_TRUE(server.WaitForRequests(1));
  // Invalid arguments also give 4, so only the logged message tells the two cases apart.
  EXPECT_EQ(connector.sendHTTPRequestAsync(Post(server.url()), &other, SecondKind, nullptr), 4);
  EXPECT_EQ(connector.sendHTTPRequestAsync(Post(server.url()), &other, FirstKind), 4);
  EXPECT_EQ(log.messages(50), (std::vector<std::string>{kBusy, kBusy}));
  // The GUID exists while a request can be cancelled. The cancel clears it at once, before the
  // request thread has been waited for.
  EXPECT_FALSE(connector.getCancelPortGUID().empty());
  connector.cancelCurrentRequest();
  EXPECT_EQ(connector.getCancelPortGUID(), "");
  connector.waitForAsyncFinish();
  // The running send kept its own fields: the first callback, its context.
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(first.result, 5);
  EXPECT_EQ(other.calls, 0);
  EXPECT_EQ(connector.getCancelPortGUID(), "");
  // The two refused sends must not have reached the server.
  EXPECT_EQ(server.RequestCount(), 1u);
  // The connector is free again; the next send runs normally.
  ASSERT_EQ(connector.sendHTTPRequestAsync(Post(server.url()), &other, FirstKind), 0);
  connector.waitForAsyncFinish();
  EXPECT_EQ(other.result, 0);
}

// A send turned away with 4 calls no callback of either kind, so a caller has only the return
// value to go by. Nothing is started, so the wait returns at once and the address is never
// contacted.
TEST(AsyncSend, EmptyUrlOrMethodStartsNothing) {
  httptest::ScopedLogCapture log;
  HTTPConnector connector;
  Seen seen;
  HTTPRequest noUrl = Post("");
  HTTPRequest noMethod = Post("http://127.0.0.1:9");
  noMethod.method.clear();
  EXPECT_EQ(connector.sendHTTPRequestAsync(noUrl, &seen, FirstKind), 4);
  EXPECT_EQ(connector.sendHTTPRequestAsync(noMethod, &seen, SecondKind, nullptr), 4);
  connector.waitForAsyncFinish();
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(log.messages(50), (std::vector<std::string>{kInvalid, kInvalid}));
  connector.cancelCurrentRequest();  // idle: nothing
}

TEST(AsyncSend, AStreamErrorStaysReportedAfterALaterSuccess) {
  vorbtest::RefusingLoopbackPort refusing;
  ASSERT_GT(refusing.port(), 0);
  ScriptedHTTPServer server;
  server.Then(Reply(200));
  HTTPConnector connector;
  Seen refused, later;
  ASSERT_EQ(
      connector.sendHTTPRequestAsync(Post("http://127.0.0.1:" + std::to_string(refusing.port())),
                                     &refused, SecondKind, nullptr),
      0);
  connector.waitForAsyncFinish();
  ASSERT_EQ(refused.calls, 1);
  EXPECT_NE(refused.result, 0);
  EXPECT_TRUE(refused.extendedCodeSet);
  EXPECT_EQ(refused.extendedCode, connector.getExtendedCode());
  // The second send joins nothing left over and starts normally.
  ASSERT_EQ(connector.sendHTTPRequestAsync(Post(server.url()), &later, SecondKind, nullptr), 0);
  connector.waitForAsyncFinish();
  EXPECT_EQ(later.result, 0);
  EXPECT_TRUE(later.extendedCodeSet);
  EXPECT_EQ(later.extendedCode, refused.extendedCode);
}

TEST(AsyncSend, ASecondSendJoinsTheFinishedThreadItReplaces) {
  ScriptedHTTPServer server;
  server.Then(Reply(200));
  server.Then(Reply(204));
  HTTPConnector connector;
  Seen first, second;
  ASSERT_EQ(connector.sendHTTPRequestAsync(Post(server.url()), &first, FirstKind), 0);
  // This shows only that the callback has recorded its call; the thread that ran it may not have
  // ended yet.
  ASSERT_TRUE(vorbtest::WaitFor([&] { return first.callCount() == 1; }));
  // Not waited for: the next send may have to wait until the thread is done.
  HTTPConnectorResponse started = VORBUtils::kHTTPConnectorInvalidArguments;
  // While the old thread is still finishing, the send is turned away with the same code as invalid
  // arguments, so it is repeated until another result comes back.
  ASSERT_TRUE(vorbtest::WaitFor([&] {
    started = connector.sendHTTPRequestAsync(Post(server.url()), &second, FirstKind);
    return started != VORBUtils::kHTTPConnectorInvalidArguments;
  }));
  EXPECT_EQ(started, 0);
  connector.waitForAsyncFinish();
  EXPECT_EQ(second.result, 0);
  // The attempts that were turned away sent nothing, so just the two accepted sends are counted.
  EXPECT_EQ(server.RequestCount(), 2u);
}

// The callback may wait for the request thread it runs on: that returns.
HTTPConnector* waitingConnector = nullptr;
void WaitsInsideTheCallback(HTTPConnectorResponse result,
                            const std::map<std::string, std::string>* headers,
                            const std::string& body, void* context) {
  waitingConnector->waitForAsyncFinish();
  FirstKind(result, headers, body, context);
}

TEST(AsyncSend, WaitingOnTheRequestThreadReturns) {
  ScriptedHTTPServer server;
  server.Then(Reply(200));
  HTTPConnector connector;
  // Set before the send, since the callback may run at any moment after it.
  waitingConnector = &connector;
  Seen seen;
  ASSERT_EQ(connector.sendHTTPRequestAsync(Post(server.url()), &seen, WaitsInsideTheCallback), 0);
  connector.waitForAsyncFinish();
  EXPECT_EQ(seen.calls, 1);
  waitingConnector = nullptr;
}

TEST(AsyncSend, DestroyingTheConnectorWaitsForTheRequest) {
  // Server and connector are held by pointer so that the test decides when each is destroyed.
  auto server = std::make_unique<ScriptedHTTPServer>();
  server->Then(Action::Silent());
  auto connector = std::make_unique<HTTPConnector>();
  Seen seen;
  ASSERT_EQ(connector->sendHTTPRequestAsync(Post(server->url()), &seen, FirstKind), 0);
  // Without this the connector might be destroyed before the request is under way, and the test
  // would not show the wait.
  ASSERT_TRUE(server->WaitForRequests(1));
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    connector.reset();
    destroyed = true;
  });
  // The request still waits on the silent server; stopping the server ends it.
  EXPECT_FALSE(destroyed);
  // Closing the server breaks the connection, the request ends with an error, and the destructor
  // on the other thread can return.
  server.reset();
  destroyer.join();
  // The callback still runs while the connector is being destroyed, so its context has to outlive
  // the connector. The join above makes reading the record without its lock sound.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_NE(seen.result, 0);
}

// Run as nobody with no processes allowed: the system refuses the thread.
TEST(AsyncSend, ARefusedThreadGivesFiveAndTheSecondKindHearsItAtOnce) {
  const int status = vorbtest::RunAsNobody([] {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return 10;
    HTTPConnector connector;
    Seen first, second;
    int marker = 0;
    if (connector.sendHTTPRequestAsync(Post("http://127.0.0.1:9"), &first, FirstKind) != 5)
      return 11;
    if (first.calls != 0) return 12;
    if (connector.sendHTTPRequestAsync(Post("http://127.0.0.1:9"), &second, SecondKind, &marker) !=
        5)
      return 13;
    if (second.calls != 1 || second.result != 5 || second.extendedCodeSet || second.hadHeaders ||
        !second.body.empty() || second.context != &second || second.errorContext != &marker ||
        !pthread_equal(second.thread, pthread_self()))
      return 14;
    connector.waitForAsyncFinish();
    return 0;
  });
  if (status == -2 || status == 254) GTEST_SKIP() << "no user nobody to run as";
  EXPECT_EQ(status, 0);
}

// A second-kind callback that, hearing of the refused thread on the calling
// thread, waits for the connector and tries once more, as a caller may.
HTTPConnector* retryingConnector = nullptr;
int retryResult = -1;
void WaitsAndRetriesOnce(HTTPConnectorErrorStruct outcome,
                         const std::map<std::string, std::string>* headers, const std::string& body,
                         void* context, void* errorContext) {
  SecondKind(outcome, headers, body, context, errorContext);
  retryingConnector->waitForAsyncFinish();
  if (SeenOf(context)->callCount() == 1)
    retryResult = retryingConnector->sendHTTPRequestAsync(Post("http://127.0.0.1:9"), context,
                                                          WaitsAndRetriesOnce, errorContext);
}

TEST(AsyncSend, TheCallbackOfARefusedThreadMayWaitAndSendAgain) {
  const int status = vorbtest::RunAsNobody(
      [] {
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return 10;
        HTTPConnector connector;
        retryingConnector = &connector;
        Seen seen;
        if (connector.sendHTTPRequestAsync(Post("http://127.0.0.1:9"), &seen, WaitsAndRetriesOnce,
                                           nullptr) != 5)
          return 11;
        if (seen.callCount() != 2 || retryResult != 5) return 12;
        return 0;
      },
      std::chrono::seconds(20));
  if (status == -2 || status == 254) GTEST_SKIP() << "no user nobody to run as";
  EXPECT_EQ(status, 0) << "-1: the callback's wait or send never returned";
}

// --- URL helpers ---------------------------------------------------------------

TEST(QueryParams, AppendsThePairsInTheMultimapsOrder) {
  EXPECT_EQ(HTTPConnector::AddQueryParamsToUrl("http://h/p", {}), "http://h/p");
  std::multimap<std::string, std::string> params{{"b", "2"}, {"a", "1"}};
  params.emplace("a", "0");
  EXPECT_EQ(HTTPConnector::AddQueryParamsToUrl("http://h/p", params), "http://h/p?a=1&a=0&b=2");
  // A "?" already there is not looked at.
  EXPECT_EQ(HTTPConnector::AddQueryParamsToUrl("http://h/p?x=1", {{"y", "2"}}),
            "http://h/p?x=1?y=2");
}

// AddQueryParamsToUrl joins the pairs as they are, so escaping is up to the caller. If it escaped
// them again, decoding once as below would not give the original text back.
TEST(QueryParams, PreEscapedHostilePairsSplitBackToThemselves) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"a&b=c", "d?e#f"}, {"k", "v=w&x"}, {"\xC3\xA9 +%", ""}, {"z", "line\r\nInjected: yes"}};
  std::multimap<std::string, std::string> escaped;
  std::vector<std::pair<std::string, std::string>> expected;
  // Taken by value because the encoder changes its argument in place and the table is const.
  for (auto [key, value] : pairs) {
    ASSERT_TRUE(StringUtils::GetURLEncodedString(key));
    ASSERT_TRUE(StringUtils::GetURLEncodedString(value));
    escaped.emplace(key, value);
  }
  // The expected list is built from the multimap and not from the table, because the URL follows
  // the order of the escaped keys.
  for (const auto& [key, value] : escaped) {
    std::string k = key, v = value;
    ASSERT_TRUE(StringUtils::GetURLDecodedString(k));
    ASSERT_TRUE(StringUtils::GetURLDecodedString(v));
    expected.emplace_back(k, v);
  }
  const std::string url = HTTPConnector::AddQueryParamsToUrl("https://h/p", escaped);
  ASSERT_EQ(url.find('?'), std::string("https://h/p").size());
  std::vector<std::string> items;
  // An "&" left unescaped in a key or value would produce extra items here, and the lists would
  // differ.
  StringUtils::SplitStrings(items, url.substr(url.find('?') + 1), "&");
  std::vector<std::pair<std::string, std::string>> decoded;
  for (const std::string& item : items) {
    // The first "=" must be the separator, as those belonging to the data are escaped. It is
    // required even for the pair with an empty value.
    const size_t equals = item.find('=');
    ASSERT_NE(equals, std::string::npos) << item;
    std::string key = item.substr(0, equals), value = item.substr(equals + 1);
    ASSERT_TRUE(StringUtils::GetURLDecodedString(key));
    ASSERT_TRUE(StringUtils::GetURLDecodedString(value));
    decoded.emplace_back(key, value);
  }
  EXPECT_EQ(decoded, expected);
}

// The host part ends at the first slash, and that one slash is dropped from the path, so "//x"
// leaves "/x". User and password are cut off at the last "@" before the slash: "u:p@ss@h" gives
// "h", while the "@" in "x@y" stays. Colons within square brackets don't start a port. Without a
// colon the port is 80, and a colon with no number after it gives 0.
TEST(FillRequestFromUrl, SplitsHostPathAndPort) {
  const struct Case {
    std::string text;
    std::string url;
    std::string path;
    int port;
  } cases[] = {
      {"", "", "", 80},
      {"://", "", "", 80},
      {"h", "h", "", 80},
      {"h:", "h", "", 0},
      {"h:abc", "h", "", 0},
      {"http://h:8080/a/b", "h", "a/b", 8080},
      {"https://h:8443/a/b", "h", "a/b", 443},
      {"HTTPS://h:8443/", "h", "", 8443},
      {"[::1]/x", "[::1]", "x", 80},
      {"[::1]:8080/x", "[::1]", "x", 8080},
      {"http://[fe80::1%25eth0]:81", "[fe80::1%25eth0]", "", 81},
      {"u:p@h:81/x", "h", "x", 81},
      {"http://u:p@ss@h/x@y", "h", "x@y", 80},
      {"ftp://h//x", "h", "/x", 80},
  };
  for (const Case& c : cases) {
    HTTPRequest request;
    // Set beforehand to show that fields not taken from the URL keep their values.
    request.method = "GET";
    request.timeout = 7;
    // Empty text succeeds too, so the return value doesn't tell whether a host was found; a caller
    // has to look at url.
    EXPECT_TRUE(HTTPConnector::FillHttpRequestFromUrl(c.text, request)) << c.text;
    EXPECT_EQ(request.url, c.url) << c.text;
    EXPECT_EQ(request.path, c.path) << c.text;
    EXPECT_EQ(request.port, c.port) << c.text;
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.timeout, 7);
  }
}

TEST(FillRequestFromUrl, AMegabyteHostIsSplitWhole) {
  // 1 << 20 is 1048576 characters. A fixed buffer would cut such a host short, and a parser
  // recursing for each character could run out of stack.
  const std::string host(1 << 20, 'h');
  HTTPRequest request;
  EXPECT_TRUE(HTTPConnector::FillHttpRequestFromUrl("http://" + host + ":81/p", request));
  EXPECT_EQ(request.url, host);
  EXPECT_EQ(request.port, 81);
  EXPECT_EQ(request.path, "p");
}

}  // namespace
