// One transaction against the scripted loopback server: what goes on the
// wire, and what each answer gives.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/ports/MessagePort.h"
#include "platform/settings/Settings.h"
#include "tests/support/GzipTool.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/utils/http/HTTPTestSupport.h"
#include "utils/http/HTTPRequestMessage.h"
#include "utils/http/HTTPResponseMessage.h"
#include "utils/http/HTTPStreamError.h"
#include "utils/http/HTTPTransaction.h"

namespace {

using httptest::Action;
using httptest::Reply;
using vorbtest::RecordedRequest;
using vorbtest::ScriptedHTTPServer;

class TransactionTest : public ::testing::Test {
 protected:
  VORBUtils::HTTPRequest Request(const std::string& method = "POST",
                                 const std::string& path = "/qlt/authorize") {
    VORBUtils::HTTPRequest request;
    request.url = server.url();
    request.path = path;
    request.method = method;
    request.timeout = 10;
    return request;
  }
  // The one request the server saw.
  RecordedRequest OnlyRequest() {
    EXPECT_EQ(server.RequestCount(), 1u);
    std::vector<RecordedRequest> requests = server.Requests();
    return requests.empty() ? RecordedRequest() : requests.back();
  }
  // One transaction on its own, without the connector's retries.
  VORBUtils::HTTPConnectorResponse Transaction(const VORBUtils::HTTPRequest& request) {
    VORBUtils::HTTPRequestMessage message;
    std::unique_ptr<VORBUtils::HTTPResponseMessage> response;
    std::string body;
    return VORBUtils::performHTTPTransaction(message, response, request, nullptr, body, nullptr,
                                             &connector);
  }

  httptest::ScopedLogCapture log;
  ScriptedHTTPServer server;
  VORBUtils::HTTPConnector connector;
};

TEST_F(TransactionTest, SendsTheDefaultFieldsAndTheBody) {
  server.Then(Reply(200));
  VORBUtils::HTTPRequest request = Request();
  request.body = "<authorize/>";
  ASSERT_EQ(httptest::Send(connector, request).result, 0);

  RecordedRequest sent = OnlyRequest();
  EXPECT_EQ(sent.requestLine, "POST /qlt/authorize HTTP/1.1");
  EXPECT_EQ(sent.field("User-Agent"), "Skyloft");
  EXPECT_EQ(sent.field("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(sent.field("Connection"), "close");
  EXPECT_NE(sent.raw.find("\r\nContent-Length:    12\r\n"), std::string::npos) << sent.raw;
  EXPECT_EQ(sent.body, "<authorize/>");
  for (const char* absent : {"Accept-Encoding", "Accept", "Expect", "Transfer-Encoding",
                             "Authorization", "Proxy-Authorization"})
    EXPECT_EQ(sent.fieldCount(absent), 0u) << absent;
}

TEST_F(TransactionTest, AsksForGzipOnlyWhenTold) {
  server.Then(Reply(200));
  VORBUtils::HTTPRequest request = Request("GET");
  request.acceptGzip = true;
  ASSERT_EQ(httptest::Send(connector, request).result, 0);
  EXPECT_EQ(OnlyRequest().field("Accept-Encoding"), "compress, gzip");
}

TEST_F(TransactionTest, CallerFieldReplacesTheDefaultOfExactlyThatName) {
  server.Then({Reply(200), Reply(200)});
  VORBUtils::HTTPRequest request = Request();
  request.headers = {{"User-Agent", "QLTSignIn/9"}, {"X-Session", "42"}, {"Accept", ""}};
  ASSERT_EQ(httptest::Send(connector, request).result, 0);
  request.headers = {{"user-agent", "lower"}};
  ASSERT_EQ(httptest::Send(connector, request).result, 0);

  std::vector<RecordedRequest> sent = server.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].fieldCount("User-Agent"), 1u);
  EXPECT_EQ(sent[0].field("User-Agent"), "QLTSignIn/9");
  EXPECT_EQ(sent[0].field("X-Session"), "42");
  EXPECT_EQ(sent[0].fieldCount("Accept"), 0u) << "a field with an empty value is not set";
  EXPECT_NE(sent[1].raw.find("\r\nUser-Agent: Skyloft\r\n"), std::string::npos);
  EXPECT_NE(sent[1].raw.find("\r\nuser-agent: lower\r\n"), std::string::npos);
}

TEST_F(TransactionTest, ContentLengthOnlyForPutAndPostWithABody) {
  struct Case {
    const char* method;
    const char* body;
    const char* callerLength;  // a caller's Content-Length, or null
    const char* lengthLine;    // expected on the wire, or null for none
    const char* sentBody;
  };
  const Case cases[] = {
      {"POST", "0123456789ab", nullptr, "Content-Length:    12", "0123456789ab"},
      {"PUT", "x", nullptr, "Content-Length:     1", "x"},
      {"POST", "123456", "99", "Content-Length:     6", "123456"},  // replaces the caller's
      {"POST", "", nullptr, nullptr, ""},
      {"GET", "ignored", nullptr, nullptr, ""},
      {"post", "ignored", nullptr, nullptr, ""},  // the method is compared exactly
  };
  for (const Case& c : cases) {
    ScriptedHTTPServer own;
    own.Then(Reply(200));
    VORBUtils::HTTPRequest request = Request(c.method);
    request.url = own.url();
    request.body = c.body;
    if (c.callerLength != nullptr) request.headers["Content-Length"] = c.callerLength;
    ASSERT_EQ(httptest::Send(connector, request).result, 0) << c.method;
    ASSERT_EQ(own.RequestCount(), 1u);
    RecordedRequest sent = own.Requests()[0];
    if (c.lengthLine == nullptr) {
      EXPECT_EQ(sent.fieldCount("Content-Length"), 0u) << c.method << " " << c.body;
    } else {
      EXPECT_EQ(sent.fieldCount("Content-Length"), 1u);
      EXPECT_NE(sent.raw.find(std::string("\r\n") + c.lengthLine + "\r\n"), std::string::npos)
          << sent.raw;
    }
    EXPECT_EQ(sent.body, c.sentBody) << c.method;
  }
}

TEST_F(TransactionTest, HeadAnswerEndsWithoutWaitingForABody) {
  server.Then(Action::Reply("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"));
  VORBUtils::HTTPRequest request = Request("HEAD");
  request.timeout = 30;
  auto started = std::chrono::steady_clock::now();
  httptest::Outcome outcome = httptest::Send(connector, request);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.headers["Content-Length"], "10");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(OnlyRequest().requestLine, "HEAD /qlt/authorize HTTP/1.1");
}

TEST_F(TransactionTest, SendsTheUrlAsAssembledAndLogsEachPercentDoubled) {
  server.Then(Reply(200));
  VORBUtils::HTTPRequest request = Request("GET", "/a%20b/../c?x=%2F&y=1");
  request.url = "http://127.0.0.1";
  request.port = server.port();
  ASSERT_EQ(httptest::Send(connector, request).result, 0);
  RecordedRequest sent = OnlyRequest();
  EXPECT_EQ(sent.requestLine, "GET /a%20b/../c?x=%2F&y=1 HTTP/1.1");
  EXPECT_EQ(sent.field("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_TRUE(log.has(
      20, "URL: http://127.0.0.1:" + std::to_string(server.port()) + "/a%%20b/../c?x=%%2F&y=1"));
}

TEST_F(TransactionTest, PortLandsRightAfterTheUrlText) {
  server.Then(Reply(200));
  VORBUtils::HTTPRequest request = Request("GET", "/rest");
  request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/base";
  request.port = 8;  // "/base" becomes "/base:8"
  ASSERT_EQ(httptest::Send(connector, request).result, 0);
  EXPECT_EQ(OnlyRequest().requestLine, "GET /base:8/rest HTTP/1.1");
}

TEST_F(TransactionTest, UserInfoOfTheUrlIsNeitherSentNorLogged) {
  server.Then(Reply(200));
  VORBUtils::HTTPRequest request = Request("GET", "/");
  request.url = "http://qlt-user:url-secret@127.0.0.1:" + std::to_string(server.port());
  ASSERT_EQ(httptest::Send(connector, request).result, 0);
  RecordedRequest sent = OnlyRequest();
  EXPECT_EQ(sent.fieldCount("Authorization"), 0u);
  EXPECT_EQ(sent.raw.find("url-secret"), std::string::npos);
  EXPECT_TRUE(log.has(20, "URL: http://127.0.0.1:" + std::to_string(server.port()) + "/"));
  EXPECT_FALSE(log.mentions("url-secret"));
}

TEST_F(TransactionTest, APasswordThatEndsTheAuthorityEarlyIsNotLoggedEither) {
  const std::string port = std::to_string(server.port());
  for (const char* secret : {"pa/ss-secret", "pa?ss-secret", "pa#ss-secret"}) {
    VORBUtils::HTTPRequest request = Request("GET", "/");
    request.url = std::string("http://qlt-user:") + secret + "@127.0.0.1:" + port;
    httptest::Send(connector, request);
    EXPECT_FALSE(log.mentions("ss-secret")) << secret;
  }
}

TEST_F(TransactionTest, RefusesRequestsThatCannotGoOnTheWire) {
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string url;
    std::string method;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1:" + port, "GET"},
      {"file:///etc/passwd", "GET"},
      {"127.0.0.1:" + port, "GET"},                           // no scheme
      {"http://127.0.0.1:" + port + " x", "GET"},             // not a URL
      {"http://127.0.0.1:" + port, "GET /x HTTP/1.1\r\nX:"},  // not a method
  };
  for (const Case& c : cases) {
    VORBUtils::HTTPRequest request = Request(c.method, "");
    request.url = c.url;
    EXPECT_EQ(httptest::Send(connector, request).result, 5) << c.url;
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(TransactionTest, FieldsThatWouldSplitTheRequestAreNotSet) {
  server.Then(Reply(200));
  VORBUtils::HTTPRequest request = Request("GET");
  request.headers = {{"X-Injected", "a\r\nEvil: 1"}, {"Bad Name", "v"}, {"X-Ok", "fine"}};
  ASSERT_EQ(httptest::Send(connector, request).result, 0);
  RecordedRequest sent = OnlyRequest();
  EXPECT_EQ(sent.fieldCount("X-Injected"), 0u);
  EXPECT_EQ(sent.fieldCount("Evil"), 0u);
  EXPECT_EQ(sent.field("X-Ok"), "fine");
}

struct StatusCase {
  int status;
  int result;
};

class StatusResultTest : public TransactionTest,
                         public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusResultTest, StatusGivesItsResult) {
  server.Then(Reply(GetParam().status, {{"Location", "http://127.0.0.1:1/elsewhere"}}, "body"));
  EXPECT_EQ(Transaction(Request()), GetParam().result);
  EXPECT_EQ(server.RequestCount(), 1u) << "no redirect is followed";
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusResultTest,
                         ::testing::Values(StatusCase{200, 0}, StatusCase{204, 0},
                                           StatusCase{302, 0}, StatusCase{400, 0},
                                           StatusCase{600, 0}, StatusCase{401, 401},
                                           StatusCase{404, 404}, StatusCase{500, 500},
                                           StatusCase{599, 599}, StatusCase{407, 190}),
                         [](const auto& info) {
                           return "Http" + std::to_string(info.param.status);
                         });

TEST_F(TransactionTest, LogsTheStatusLines) {
  server.Then({Reply(407), Reply(404)});
  Transaction(Request());
  Transaction(Request());
  EXPECT_TRUE(
      log.has(50, "HTTP Request Status code received: 407. The proxy requires authentication."));
  EXPECT_TRUE(log.has(50, "received response code 404"));
  EXPECT_TRUE(log.has(20, "HTTP status code received: 404."));
  EXPECT_TRUE(log.has(20, "HTTP stream status received: 5."));
}

// Waits out the one-second time-out of the request.
TEST_F(TransactionTest, SlowSilentServerGivesTimeoutAfterOneSecond) {
  server.Then(Action::Silent());
  VORBUtils::HTTPRequest request = Request();
  request.timeout = 1;
  auto started = std::chrono::steady_clock::now();
  httptest::Outcome outcome = httptest::Send(connector, request);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(outcome.result, 2);
  EXPECT_GE(waited, std::chrono::milliseconds(990));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_FALSE(connector.isExtendedCodeSet());
  EXPECT_TRUE(log.has(20, "HTTP stream status received: 2."));
}

// Waits out the one-second time-out of the request.
TEST_F(TransactionTest, SlowTimeoutAfterTheHeaderLeavesBodyAndFieldsAsTheyWere) {
  server.Then(Action::Silent("HTTP/1.1 200 OK\r\nX-New: 1\r\nContent-Length: 10\r\n\r\npart"));
  VORBUtils::HTTPRequest request = Request();
  request.timeout = 1;
  std::map<std::string, std::string> headers = {{"X-Earlier", "stays"}};
  std::string body = "kept";
  EXPECT_EQ(connector.sendHTTPRequest(request, &headers, body), 2);
  EXPECT_EQ(body, "kept");
  EXPECT_EQ(headers, (std::map<std::string, std::string>{{"X-Earlier", "stays"}}));
  EXPECT_TRUE(log.has(20, "HTTP stream status received: 2."));
  EXPECT_FALSE(connector.isExtendedCodeSet());
}

TEST_F(TransactionTest, TimeoutOfZeroOrLessGivesTwoWithoutConnecting) {
  for (int timeout : {0, -5}) {
    VORBUtils::HTTPRequest request = Request();
    request.timeout = timeout;
    EXPECT_EQ(httptest::Send(connector, request).result, 2) << timeout;
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(TransactionTest, CancelPortMessageOneEndsTheWaitWithFive) {
  server.Then(Action::Silent());
  std::thread canceller([this] {
    ASSERT_TRUE(server.WaitForRequests(1));
    platform::SendPortMessage("Cancel Port" + connector.getCancelPortGUID(), 1);
  });
  VORBUtils::HTTPRequest request = Request();
  request.timeout = 30;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(httptest::Send(connector, request).result, 5);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(server.RequestCount(), 1u);
}

// Waits out the one-second time-out: another message id must not cancel.
TEST_F(TransactionTest, SlowCancelPortIgnoresOtherMessageIds) {
  server.Then(Action::Silent());
  std::thread sender([this] {
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_TRUE(platform::SendPortMessage("Cancel Port" + connector.getCancelPortGUID(), 2));
  });
  VORBUtils::HTTPRequest request = Request();
  request.timeout = 1;
  EXPECT_EQ(httptest::Send(connector, request).result, 2);
  sender.join();
}

TEST_F(TransactionTest, EachAttemptHasACancelPortOfItsOwn) {
  server.Then({httptest::Challenge401(), Reply(200)});
  connector.setAuthCredentials("qlt-user", "secret");
  std::string before = connector.getCancelPortGUID();
  ASSERT_EQ(httptest::Send(connector, Request()).result, 0);
  std::string after = connector.getCancelPortGUID();
  EXPECT_EQ(after.size(), 36u);
  EXPECT_NE(after, before);
  EXPECT_FALSE(platform::SendPortMessage("Cancel Port" + after, 1)) << "taken down after use";
}

TEST_F(TransactionTest, RefusedConnectionGivesSixtyFiveAndSetsTheExtendedCode) {
  vorbtest::RefusingLoopbackPort refusing;
  ASSERT_GT(refusing.port(), 0);
  VORBUtils::HTTPRequest request = Request();
  request.url = "http://127.0.0.1:" + std::to_string(refusing.port());
  EXPECT_FALSE(connector.isExtendedCodeSet());
  EXPECT_EQ(httptest::Send(connector, request).result, 65);
  EXPECT_TRUE(connector.isExtendedCodeSet());
  EXPECT_EQ(connector.getExtendedCode(), (int64_t{ECONNREFUSED} << 32) | 1);
  EXPECT_TRUE(log.has(50, "Stream error: 1, " + std::to_string(ECONNREFUSED)));
}

TEST_F(TransactionTest, UnknownHostGivesSixtySixAndTheCodeStaysSet) {
  VORBUtils::HTTPRequest request = Request();
  request.url = "http://no-such-host.invalid";
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(httptest::Send(connector, request).result, 66);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
      << "an .invalid name needs no resolver";
  const int64_t code = connector.getExtendedCode();
  EXPECT_EQ(code & 0xFFFFFFFF, 12) << "name-resolution domain";

  server.Then(Reply(200));
  EXPECT_EQ(httptest::Send(connector, Request()).result, 0);
  EXPECT_TRUE(connector.isExtendedCodeSet());
  EXPECT_EQ(connector.getExtendedCode(), code);
}

TEST_F(TransactionTest, ConnectionClosedWithoutAnAnswerGivesFive) {
  server.Then(Action::CloseWithoutAnswer());
  httptest::Outcome outcome = httptest::Send(connector, Request());
  EXPECT_EQ(outcome.result, 5);
  EXPECT_TRUE(log.has(50, "Unable to get Response Header properties"));
}

TEST_F(TransactionTest, AnswerThatIsNotHTTPGivesSixtyEight) {
  server.Then(Action::Reply("SSH-2.0-OpenSSH_9.2\r\n"));
  EXPECT_EQ(httptest::Send(connector, Request()).result, 68);
  EXPECT_EQ(connector.getExtendedCode() & 0xFFFFFFFF, 4) << "HTTP domain";
}

TEST_F(TransactionTest, BodyWithNulBytesArrivesIntact) {
  const std::string body("\0head\0\0tail\0", 12);
  server.Then(Reply(200, {{"Content-Type", "application/octet-stream"}}, body));
  httptest::Outcome outcome = httptest::Send(connector, Request());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.body, body);
}

// A server that never ends its body: the transfer stops at the bound (the
// default one and a set one), long before the time-out, with HTTP error -1002,
// and the caller's body is left alone.
TEST_F(TransactionTest, EndlessBodyStopsAtTheBoundWithItsOwnError) {
  struct Case {
    const char* setting;  // nullptr: the default bound
    size_t bound;
  };
  for (const Case& c : {Case{"1048576", size_t{1} << 20}, Case{nullptr, size_t{64} << 20}}) {
    ScriptedHTTPServer endless;
    if (c.setting != nullptr)
      platform::SetSetting(platform::settings::kHttpMaxBodyBytes, c.setting);
    endless.Then(Action::Stream("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"));
    VORBUtils::HTTPRequest request = Request();
    request.url = endless.url();
    request.timeout = 120;
    std::string body = "kept";
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(connector.sendHTTPRequest(request, nullptr, body), 68) << c.bound;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << c.bound;
    EXPECT_EQ(connector.getExtendedCode(), (VORBUtils::StreamError{4, -1002}.extendedCode()))
        << c.bound;
    EXPECT_EQ(body, "kept");
    EXPECT_GE(endless.StreamedBytes(), c.bound);
    // What is still in the sockets' buffers when the client stops is all that
    // passes the bound.
    EXPECT_LT(endless.StreamedBytes(), c.bound + (size_t{32} << 20)) << c.bound;
    EXPECT_TRUE(log.has(50, "Stream error: 4, -1002"));
    platform::ResetSetting(platform::settings::kHttpMaxBodyBytes);
  }
}

TEST_F(TransactionTest, BodyOfExactlyTheBoundArrivesOneMoreByteFails) {
  platform::SetSetting(platform::settings::kHttpMaxBodyBytes, "1000");
  server.Then({Reply(200, {}, std::string(1000, 'a')), Reply(200, {}, std::string(1001, 'a'))});
  httptest::Outcome atBound = httptest::Send(connector, Request());
  EXPECT_EQ(atBound.result, 0);
  EXPECT_EQ(atBound.body, std::string(1000, 'a'));
  httptest::Outcome past = httptest::Send(connector, Request());
  EXPECT_EQ(past.result, 68);
  EXPECT_TRUE(past.body.empty());
  platform::ResetSetting(platform::settings::kHttpMaxBodyBytes);
}

TEST_F(TransactionTest, EmptyBodyKeepsWhatTheCallerHeld) {
  server.Then(Reply(204));
  std::string body = "kept";
  std::map<std::string, std::string> headers;
  EXPECT_EQ(connector.sendHTTPRequest(Request(), &headers, body), 0);
  EXPECT_EQ(body, "kept");
  EXPECT_TRUE(log.has(50, "Response message is empty"));
}

TEST_F(TransactionTest, FiftyResponseFieldsAllReachTheMap) {
  httptest::Fields fields;
  for (int i = 0; i < 50; ++i)
    fields.emplace_back("X-Field-" + std::to_string(i), "value " + std::to_string(i));
  server.Then(Reply(200, fields, "ok"));
  httptest::Outcome outcome = httptest::Send(connector, Request());
  ASSERT_EQ(outcome.result, 0);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(outcome.headers["X-Field-" + std::to_string(i)], "value " + std::to_string(i));
  EXPECT_EQ(outcome.headers["Content-Length"], "2");
}

TEST_F(TransactionTest, MapKeepsOtherEntriesAndSkipsFieldsThatAreNotText) {
  server.Then(Reply(200, {{"X-One", "new"}, {"X-Control", std::string("a\x01") + "b"}}, "ok"));
  std::map<std::string, std::string> headers = {{"X-One", "old"}, {"X-Earlier", "stays"}};
  std::string body;
  ASSERT_EQ(connector.sendHTTPRequest(Request(), &headers, body), 0);
  EXPECT_EQ(headers["X-One"], "new");
  EXPECT_EQ(headers["X-Earlier"], "stays");
  EXPECT_EQ(headers.count("X-Control"), 0u);
  EXPECT_TRUE(log.has(40, "Unable to get HTTP response header key and value at index 1"));
}

TEST_F(TransactionTest, GzipBodiesAreDecodedOnlyWhenTheyAreWholeGzipData) {
  const std::string text = "<result><status>0</status></result>\n";
  const std::string gzip = vorbtest::GzipBytes(text);
  struct Case {
    const char* name;
    std::string encoding;
    std::string sent;
    bool withMap;
    std::string expected;
    bool warns;
  };
  const Case cases[] = {
      {"valid", "gzip", gzip, true, text, false},
      {"named among others", "x-custom, gzip", gzip, true, text, false},
      {"invalid", "gzip", "not gzip at all", true, "not gzip at all", true},
      {"truncated", "gzip", gzip.substr(0, gzip.size() - 6), true, gzip.substr(0, gzip.size() - 6),
       true},
      {"without a header map", "gzip", gzip, false, gzip, false},
      {"upper case is not gzip", "GZIP", gzip, true, gzip, false},
  };
  for (const Case& c : cases) {
    httptest::ScopedLogCapture caseLog;
    server.Then(Reply(200, {{"Content-Encoding", c.encoding}}, c.sent));
    httptest::Outcome outcome = httptest::Send(connector, Request(), c.withMap);
    EXPECT_EQ(outcome.result, 0) << c.name;
    EXPECT_EQ(outcome.body, c.expected) << c.name;
    EXPECT_EQ(caseLog.has(40, "Some error occured in unzip"), c.warns) << c.name;
    EXPECT_EQ(caseLog.mentions("Reading HTTP response header..."), c.withMap) << c.name;
  }
}

TEST_F(TransactionTest, EmptyUrlOrMethodGivesFourWithoutSending) {
  VORBUtils::HTTPRequest noUrl = Request();
  noUrl.url.clear();
  VORBUtils::HTTPRequest noMethod = Request("");
  EXPECT_EQ(httptest::Send(connector, noUrl).result, 4);
  EXPECT_EQ(httptest::Send(connector, noMethod).result, 4);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(log.messages(50).size(), 2u);
  EXPECT_TRUE(log.has(50, "Invalid arguments to SendHTTPRequest"));
}

}  // namespace
