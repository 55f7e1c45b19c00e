// The connector's retries with server and proxy credentials, against the
// scripted server (which also plays the proxy).
#include <gtest/gtest.h>

#include <optional>

#include "tests/utils/http/HTTPTestSupport.h"

namespace {

using httptest::Action;
using httptest::Challenge401;
using httptest::Challenge407;
using httptest::Reply;
using vorbtest::ScriptedHTTPServer;

const char kServerAnswer[] = "Basic cWx0LXVzZXI6c2VjcmV0";             // qlt-user:secret
const char kProxyAnswer[] = "Basic cHJveHktdXNlcjpwcm94eS1zZWNyZXQ=";  // proxy-user:proxy-secret
const char kEmptyProxyAnswer[] = "Basic Og==";                         // ":"

struct RetryCase {
  const char* name;
  bool throughProxy;
  bool proxyUser;
  std::vector<Action> script;
  int result;
  size_t requests;
  const char* lastAuthorization;       // null: none
  const char* lastProxyAuthorization;  // null: none
};

class RetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryTest, AnswersChallengesAsTheRulesSay) {
  const RetryCase& c = GetParam();
  ScriptedHTTPServer server;
  server.Then(c.script);
  std::optional<httptest::ScopedVariable> proxy;
  VORBUtils::HTTPRequest request;
  request.method = "POST";
  request.timeout = 10;
  if (c.throughProxy) {
    proxy.emplace("http_proxy", server.url());
    request.url = "http://qlt.invalid";  // the proxy is asked; nothing resolves the name
    request.path = "/authorize";
  } else {
    request.url = server.url();
    request.path = "/authorize";
  }
  VORBUtils::HTTPConnector connector;
  ASSERT_TRUE(connector.setAuthCredentials("qlt-user", "secret"));
  if (c.proxyUser) {
    ASSERT_TRUE(connector.setProxyCredentials("proxy-user", "proxy-secret"));
  }

  httptest::Outcome outcome = httptest::Send(connector, request);
  EXPECT_EQ(outcome.result, c.result);
  ASSERT_EQ(server.RequestCount(), c.requests);
  vorbtest::RecordedRequest last = server.Requests().back();
  EXPECT_EQ(last.requestLine, c.throughProxy ? "POST http://qlt.invalid/authorize HTTP/1.1"
                                             : "POST /authorize HTTP/1.1");
  EXPECT_EQ(last.field("Authorization"),
            c.lastAuthorization ? std::optional<std::string>(c.lastAuthorization) : std::nullopt);
  EXPECT_EQ(last.field("Proxy-Authorization"),
            c.lastProxyAuthorization ? std::optional<std::string>(c.lastProxyAuthorization)
                                     : std::nullopt);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Matrix, RetryTest,
    ::testing::Values(
        //        name                   proxy  user  answers
        //            result requests last Authorization, last Proxy-Authorization
        RetryCase{"Ok",                  false, true, {Reply(200)},
                  0,   1, nullptr, nullptr},
        RetryCase{"ServerThenOk",        false, true, {Challenge401(), Reply(200)},
                  0,   2, kServerAnswer, nullptr},
        RetryCase{"ServerTwice",         false, true, {Challenge401(), Challenge401()},
                  401, 2, kServerAnswer, nullptr},
        RetryCase{"ServerThenProxy",     true,  true, {Challenge401(), Challenge407()},
                  190, 2, kServerAnswer, nullptr},
        RetryCase{"ProxyThenOk",         true,  true, {Challenge407(), Reply(200)},
                  0,   2, nullptr, kProxyAnswer},
        RetryCase{"ProxyServerOk",       true,  true, {Challenge407(), Challenge401(), Reply(200)},
                  0,   3, kServerAnswer, kProxyAnswer},
        RetryCase{"ProxyServerServer",   true,  true,
                  {Challenge407(), Challenge401(), Challenge401()},
                  401, 3, kServerAnswer, kProxyAnswer},
        RetryCase{"ProxyTwiceWithUser",  true,  true, {Challenge407(), Challenge407()},
                  191, 2, nullptr, kProxyAnswer},
        RetryCase{"ProxyTwiceNoUser",    true,  false, {Challenge407(), Challenge407()},
                  190, 2, nullptr, kEmptyProxyAnswer},
        RetryCase{"ProxyThenServerDown", true,  true, {Challenge407(), Reply(503)},
                  503, 2, nullptr, kProxyAnswer},
        RetryCase{"DirectServerSays407", false, true, {Challenge407(), Reply(200)},
                  190, 1, nullptr, nullptr},
        RetryCase{"Unanswerable",        false, true, {Reply(401, {{"WWW-Authenticate", "Nego"}})},
                  5,   1, nullptr, nullptr},
        RetryCase{"NoChallenge",         false, true, {Reply(401), Reply(200)},
                  5,   1, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

class ConnectorTest : public ::testing::Test {
 protected:
  VORBUtils::HTTPRequest Request() {
    VORBUtils::HTTPRequest request;
    request.url = server.url();
    request.method = "POST";
    request.timeout = 10;
    return request;
  }

  httptest::ScopedLogCapture log;
  ScriptedHTTPServer server;
  VORBUtils::HTTPConnector connector;
};

TEST_F(ConnectorTest, RetryEmptiesTheBodyAndKeepsAddingToTheHeaderMap) {
  server.Then(
      {Reply(401, {{"WWW-Authenticate", "Basic realm=\"QLT\""}, {"X-First", "1"}}, "denied"),
       Reply(401, {{"WWW-Authenticate", "Basic realm=\"QLT\""}})});
  connector.setAuthCredentials("qlt-user", "secret");
  httptest::Outcome outcome = httptest::Send(connector, Request());
  EXPECT_EQ(outcome.result, 401);
  EXPECT_EQ(outcome.body, "") << "emptied before the retry; the second answer had no body";
  EXPECT_EQ(outcome.headers["X-First"], "1");
}

TEST_F(ConnectorTest, ChallengeThatCannotBeAnsweredGivesFiveAndSaysWhy) {
  struct Case {
    Action answer;
    const char* userName;
    const char* password;
    const char* line;
  };
  const Case cases[] = {
      {Reply(401, {}, "denied"), "qlt-user", "secret",
       "Failed to create authentication object from response in applyAuthenticationCredentials"},
      {Reply(401, {{"WWW-Authenticate", "Negotiate"}}, "denied"), "qlt-user", "secret",
       "Failed to create proxy authentication object. Stream error: 4, -1000 in "
       "applyAuthenticationCredentials"},
      {Challenge401(), "qlt:user", "secret",  // Basic cannot carry a ":" in the user name
       "Failed to apply credentials to authenticate. Stream error: 4, -1001 in "
       "applyAuthenticationCredentials"},
      {Challenge401(), "qlt-user", "bad \xff byte",
       "Failed allocate password obj in applyAuthenticationCredentials"},
      {Challenge401(), "bad \xff byte", "secret",
       "Failed allocate userName obj in applyAuthenticationCredentials"},
  };
  for (const Case& c : cases) {
    httptest::ScopedLogCapture caseLog;
    ScriptedHTTPServer own;
    own.Then({c.answer, Reply(200)});
    VORBUtils::HTTPRequest request = Request();
    request.url = own.url();
    connector.setAuthCredentials(c.userName, c.password);
    httptest::Outcome outcome = httptest::Send(connector, request);
    EXPECT_EQ(outcome.result, 5) << c.line;
    EXPECT_EQ(outcome.body, "") << c.line;
    EXPECT_EQ(own.RequestCount(), 1u) << c.line;
    EXPECT_TRUE(caseLog.has(50, c.line)) << c.line;
  }
}

TEST_F(ConnectorTest, SettersRefuseAnEmptyUserNameAndKeepTheEarlierOne) {
  EXPECT_FALSE(connector.setAuthCredentials("", "x"));
  EXPECT_TRUE(log.messages(50).empty());
  EXPECT_FALSE(connector.setProxyCredentials("", "x"));
  EXPECT_TRUE(log.has(50, "Empty userName while setting proxy credentials for HTTP request"));

  ASSERT_TRUE(connector.setAuthCredentials("qlt-user", "secret"));
  EXPECT_FALSE(connector.setAuthCredentials("", "other"));
  server.Then({httptest::Challenge401(), Reply(200)});
  EXPECT_EQ(httptest::Send(connector, Request()).result, 0);
  EXPECT_EQ(server.Requests().back().field("Authorization"), kServerAnswer);
}

TEST_F(ConnectorTest, ServerAnswerIsMadeOfTheUtf8BytesOfThePassword) {
  server.Then({httptest::Challenge401(), Reply(200)});
  const std::string password = "p&<\"\xC3\xA4ss";  // &, <, a quote and a-umlaut
  connector.setAuthCredentials("qlt-user", password);
  EXPECT_EQ(httptest::Send(connector, Request()).result, 0);
  EXPECT_EQ(server.Requests().back().field("Authorization"), "Basic cWx0LXVzZXI6cCY8IsOkc3M=");
  EXPECT_FALSE(log.mentions(password));
  EXPECT_FALSE(log.mentions("cWx0LXVzZXI6cCY8IsOkc3M="));
}

TEST_F(ConnectorTest, ProxyAnswerGoesOnTheTunnelRequest) {
  httptest::ScopedVariable proxy("https_proxy", server.url());
  server.Then({Challenge407(), Challenge407()});
  connector.setAuthCredentials("qlt-user", "secret");
  connector.setProxyCredentials("proxy-user", "proxy-secret");
  VORBUtils::HTTPRequest request = Request();
  request.url = "https://qlt.invalid";
  request.path = "/authorize";
  EXPECT_EQ(httptest::Send(connector, request).result, 191);
  std::vector<vorbtest::RecordedRequest> sent = server.Requests();
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& tunnel : sent) {
    EXPECT_EQ(tunnel.requestLine, "CONNECT qlt.invalid:443 HTTP/1.1");
    EXPECT_EQ(tunnel.fieldCount("Authorization"), 0u);
    EXPECT_EQ(tunnel.fieldCount("User-Agent"), 0u) << "the request's own fields go to the server";
  }
  EXPECT_EQ(sent[0].fieldCount("Proxy-Authorization"), 0u);
  EXPECT_EQ(sent[1].field("Proxy-Authorization"), kProxyAnswer);
  EXPECT_TRUE(
      log.has(50, "HTTP Request Status code received: 407. The proxy requires authentication."));
}

TEST_F(ConnectorTest, NoProxyListSendsTheRequestDirectly) {
  ScriptedHTTPServer proxy;
  httptest::ScopedVariable proxyVariable("http_proxy", proxy.url());
  httptest::ScopedVariable exempt("no_proxy", "localhost,127.0.0.0/8");
  server.Then(Reply(200));
  EXPECT_EQ(httptest::Send(connector, Request()).result, 0);
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(proxy.RequestCount(), 0u);
}

TEST_F(ConnectorTest, ProxyOfAnotherKindIsAConfigurationError) {
  httptest::ScopedVariable proxy("http_proxy", "socks5://127.0.0.1:1080");
  EXPECT_EQ(httptest::Send(connector, Request()).result, 69);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(connector.getExtendedCode() & 0xFFFFFFFF, 13);
}

TEST_F(ConnectorTest, CredentialsInTheProxySettingAreNotUsed) {
  httptest::ScopedVariable proxy(
      "http_proxy", "http://proxy-user:setting-secret@127.0.0.1:" + std::to_string(server.port()));
  server.Then({Challenge407(), Challenge407()});
  VORBUtils::HTTPRequest request = Request();
  request.url = "http://qlt.invalid";
  EXPECT_EQ(httptest::Send(connector, request).result, 190);
  ASSERT_EQ(server.RequestCount(), 2u) << "the empty proxy credentials are tried once";
  EXPECT_EQ(server.Requests()[0].fieldCount("Proxy-Authorization"), 0u);
  EXPECT_EQ(server.Requests()[1].field("Proxy-Authorization"), kEmptyProxyAnswer);
}

}  // namespace
