// The connector against real peers started by the tests: nginx as the
// sign-in server (Basic credentials, gzip, TLS with certificates made at test
// time) and tinyproxy asking for proxy credentials in front of it.
#include <gtest/gtest.h>

#include <optional>

#include "platform/process/ProcessRunner.h"
#include "platform/settings/Settings.h"
#include "tests/support/SignInServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TinyProxy.h"
#include "tests/utils/http/HTTPTestSupport.h"

namespace {

using vorbtest::SignInServer;

const char kUser[] = "qlt-user";
const char kPassword[] = "p&<\"\xC3\xA4ss";  // &, <, a quote and a-umlaut

class RealServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.emplace(vorbtest::MakeTempDir("nginx"), kUser, kPassword, Certificates());
    ASSERT_TRUE(server->running()) << server->errorLog();
  }
  void TearDown() override { platform::ResetSetting(platform::settings::kCaFile); }
  // No TLS ports unless a test asks for them.
  virtual const vorbtest::TestCertificates* Certificates() { return nullptr; }

  VORBUtils::HTTPRequest Request(const std::string& url, const std::string& path = "/authorize") {
    VORBUtils::HTTPRequest request;
    request.url = url;
    request.path = path;
    request.method = "POST";
    request.timeout = 10;
    return request;
  }
  // The statuses the sign-in port answered, once `count` of them are logged.
  std::vector<int> SignInStatuses(size_t count) {
    vorbtest::WaitFor([&] { return server->signInStatuses().size() >= count; });
    return server->signInStatuses();
  }

  httptest::ScopedLogCapture log;
  std::optional<SignInServer> server;
  VORBUtils::HTTPConnector connector;
};

TEST_F(RealServerTest, BasicCredentialsAnswerTheChallenge) {
  ASSERT_TRUE(connector.setAuthCredentials(kUser, kPassword));
  httptest::Outcome outcome = httptest::Send(connector, Request(server->signInURL()));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.body, "authorized\n");
  EXPECT_EQ(SignInStatuses(2), (std::vector<int>{401, 200}));
  for (const auto& line : vorbtest::CapturedLines()) {
    EXPECT_EQ(line.message.find(kPassword), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("cWx0LXVzZXI6cCY8IsOkc3M="), std::string::npos) << line.message;
  }
}

TEST_F(RealServerTest, WrongPasswordIsRefusedTwice) {
  ASSERT_TRUE(connector.setAuthCredentials(kUser, "wrong"));
  EXPECT_EQ(httptest::Send(connector, Request(server->signInURL())).result, 401);
  EXPECT_EQ(SignInStatuses(2), (std::vector<int>{401, 401}));
}

TEST_F(RealServerTest, GzipAnswerIsDecoded) {
  VORBUtils::HTTPRequest request = Request(server->backendURL(), "/gzip/text.txt");
  request.method = "GET";
  request.acceptGzip = true;
  httptest::Outcome outcome = httptest::Send(connector, request);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.headers["Content-Encoding"], "gzip");
  EXPECT_EQ(outcome.body, SignInServer::GzipText());

  request.acceptGzip = false;
  outcome = httptest::Send(connector, request);
  EXPECT_EQ(outcome.headers.count("Content-Encoding"), 0u);
  EXPECT_EQ(outcome.body, SignInServer::GzipText());
}

// A start that fails (a port taken meanwhile) is retried on new ports; the
// lines of the failed start must not fail the retries too.
TEST(TestPeers, StartInTheFolderOfAFailedStart) {
  const std::string nginxFolder = vorbtest::MakeTempDir("nginx");
  vorbtest::WriteFile(nginxFolder + "/error.log", "[emerg] bind() to 127.0.0.1:1 failed\n");
  vorbtest::WriteFile(nginxFolder + "/stderr.log", "nginx: [emerg] bind() failed\n");
  vorbtest::NginxServer nginx(nginxFolder, 1, [](const std::vector<int>& ports) {
    return "server {\n  listen 127.0.0.1:" + std::to_string(ports[0]) +
           ";\n  location / { return 200; }\n}\n";
  });
  EXPECT_TRUE(nginx.running()) << nginx.errorLog();

  const std::string proxyFolder = vorbtest::MakeTempDir("tinyproxy");
  vorbtest::WriteFile(proxyFolder + "/tinyproxy.log", "Could not create listening sockets\n");
  vorbtest::WriteFile(proxyFolder + "/stderr.log", "Could not create listening sockets\n");
  vorbtest::TinyProxy proxy(proxyFolder, "", "");
  EXPECT_TRUE(proxy.running()) << proxy.log();
}

class ProxiedServerTest : public RealServerTest {
 protected:
  void StartProxy(const std::vector<int>& connectPorts = {}) {
    proxy.emplace(vorbtest::MakeTempDir("tinyproxy"), "proxy-user", "proxy-secret", connectPorts);
    ASSERT_TRUE(proxy->running()) << proxy->log();
    httpProxy.emplace("http_proxy", proxy->url());
    httpsProxy.emplace("https_proxy", proxy->url());
  }
  // How many requests tinyproxy received.
  size_t ProxyRequests() {
    std::string text = proxy->log();
    size_t count = 0;
    for (size_t at = text.find("]: Request ("); at != std::string::npos;
         at = text.find("]: Request (", at + 1))
      ++count;
    return count;
  }

  std::optional<vorbtest::TinyProxy> proxy;
  std::optional<httptest::ScopedVariable> httpProxy;
  std::optional<httptest::ScopedVariable> httpsProxy;
};

TEST_F(ProxiedServerTest, ProxyThenServerCredentialsInThreeRequests) {
  StartProxy();
  connector.setAuthCredentials(kUser, kPassword);
  connector.setProxyCredentials("proxy-user", "proxy-secret");
  httptest::Outcome outcome = httptest::Send(connector, Request(server->signInURL()));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.body, "authorized\n");
  EXPECT_EQ(ProxyRequests(), 3u);
  EXPECT_EQ(SignInStatuses(2), (std::vector<int>{401, 200}))
      << "the first one stopped at the proxy";
}

// tinyproxy up to 1.11.1 (Debian 12's) refuses wrong proxy credentials with
// 401 and a WWW-Authenticate challenge instead of 407 (tinyproxy issue #532,
// fixed by its pull request #549). The connector then takes that 401 for the
// server's: it answers it with the server credentials, and the proxy refuses
// again, so the result is 401 where a proxy answering 407 gives 191 (or 190
// without a proxy user; both shown against the scripted proxy in
// HTTPConnectorTest.cpp). Either way nothing reaches the sign-in server.
int RefusedProxyCredentialsResult(int fixedProxyResult) {
  platform::ProcessOptions options;
  options.captureOutput = true;
  options.captureErrors = true;
  platform::ProcessResult version = platform::RunProcess("/usr/bin/tinyproxy", {"-v"}, options);
  for (const char* old : {"tinyproxy 1.10.", "tinyproxy 1.11.0", "tinyproxy 1.11.1"})
    if (version.output.find(old) != std::string::npos) return 401;
  return fixedProxyResult;
}

TEST_F(ProxiedServerTest, WrongProxyPasswordIsRefusedByTheProxy) {
  StartProxy();
  connector.setAuthCredentials(kUser, kPassword);
  connector.setProxyCredentials("proxy-user", "wrong");
  const int expected = RefusedProxyCredentialsResult(191);
  EXPECT_EQ(httptest::Send(connector, Request(server->signInURL())).result, expected);
  EXPECT_EQ(ProxyRequests(), expected == 401 ? 3u : 2u);
  EXPECT_TRUE(server->signInStatuses().empty());
}

TEST_F(ProxiedServerTest, NoProxyUserIsRefusedByTheProxy) {
  StartProxy();
  connector.setAuthCredentials(kUser, kPassword);
  const int expected = RefusedProxyCredentialsResult(190);
  EXPECT_EQ(httptest::Send(connector, Request(server->signInURL())).result, expected);
  EXPECT_EQ(ProxyRequests(), expected == 401 ? 3u : 2u);
  EXPECT_TRUE(server->signInStatuses().empty());
}

class TLSServerTest : public ProxiedServerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificates.Make(vorbtest::MakeTempDir("certificates"))) << certificates.error;
    RealServerTest::SetUp();
  }
  const vorbtest::TestCertificates* Certificates() override { return &certificates; }

  vorbtest::TestCertificates certificates;
};

struct CertificateCase {
  const char* name;
  SignInServer::TLSKind kind;
  int result;
  int32_t code;  // the recorded TLS code; 0 for success
};

class CertificateTest : public TLSServerTest,
                        public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(CertificateTest, CertificateGivesItsResult) {
  platform::SetSetting(platform::settings::kCaFile, certificates.caFile);
  connector.setAuthCredentials(kUser, kPassword);
  EXPECT_EQ(httptest::Send(connector, Request(server->tlsURL(GetParam().kind))).result,
            GetParam().result);
  if (GetParam().result == 0) {
    EXPECT_FALSE(connector.isExtendedCodeSet());
  } else {
    EXPECT_EQ(connector.getExtendedCode() & 0xFFFFFFFF, 3) << "TLS domain";
    if (GetParam().code != 0) {
      EXPECT_EQ(connector.getExtendedCode() >> 32, GetParam().code);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CertificateTest,
    ::testing::Values(CertificateCase{"Trusted", SignInServer::kTrusted, 0, 0},
                      CertificateCase{"SelfSigned", SignInServer::kSelfSigned, 97, -9812},
                      CertificateCase{"UnknownIssuer", SignInServer::kUnknownIssuer, 98, -9813},
                      CertificateCase{"Expired", SignInServer::kExpired, 99, -9814},
                      CertificateCase{"WrongHost", SignInServer::kWrongHost, 70, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TLSServerTest, WithoutTheTestCaTheServerIsNotTrusted) {
  EXPECT_EQ(httptest::Send(connector, Request(server->tlsURL(SignInServer::kTrusted))).result, 98);
}

TEST_F(TLSServerTest, HttpsThroughTheProxyTunnel) {
  platform::SetSetting(platform::settings::kCaFile, certificates.caFile);
  StartProxy({server->tlsPort(SignInServer::kTrusted)});
  connector.setAuthCredentials(kUser, kPassword);
  connector.setProxyCredentials("proxy-user", "proxy-secret");
  httptest::Outcome outcome =
      httptest::Send(connector, Request(server->tlsURL(SignInServer::kTrusted)));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.body, "authorized\n");
  EXPECT_EQ(ProxyRequests(), 3u) << "three tunnel requests: refused, then two granted";
}

}  // namespace
