#include <gtest/gtest.h>

#include "tests/utils/http/HTTPTestSupport.h"
#include "utils/http/HTTPProxySettings.h"

namespace {

using httptest::ScopedVariable;
using VORBUtils::HostIsExempt;
using VORBUtils::ProxyForRequest;

TEST(NoProxyList, MatchesNamesDomainsAddressesAndRanges) {
  struct Case {
    const char* list;
    const char* host;
    bool exempt;
  };
  const Case cases[] = {
      {"*", "qlt.example.net", true},
      {"example.net", "example.net", true},
      {"example.net", "qlt.example.net", true},
      {".example.net", "qlt.example.net", true},
      {".example.net", "example.net", true},
      {"example.net", "badexample.net", false},
      {"EXAMPLE.net", "Qlt.Example.NET.", true},
      {"other.org, example.net", "qlt.example.net", true},
      {"other.org example.net", "qlt.example.net", true},
      {"", "qlt.example.net", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.0/8", "127.1.2.3", true},
      {"10.0.0.0/8", "127.0.0.1", false},
      {"192.168.1.128/25", "192.168.1.200", true},
      {"192.168.1.128/25", "192.168.1.100", false},
      {"::1", "[::1]", true},
      {"fd00::/8", "[fd12::5]", true},
      {"127.0.0.1", "127.0.0.10", false},
      {"1.2.3.4/33", "1.2.3.4", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostIsExempt(c.list, c.host), c.exempt) << c.list << " / " << c.host;
}

TEST(ProxyForRequest, ReadsTheVariablesInCurlsOrder) {
  {
    ScopedVariable upper("HTTP_PROXY", "upper:1");
    EXPECT_FALSE(ProxyForRequest("http", "qlt.example.net").useProxy) << "HTTP_PROXY is not read";
  }
  {
    ScopedVariable all("ALL_PROXY", "all-upper:1");
    EXPECT_EQ(ProxyForRequest("http", "qlt.example.net").proxy, "all-upper:1");
    ScopedVariable allLower("all_proxy", "all:1");
    EXPECT_EQ(ProxyForRequest("http", "qlt.example.net").proxy, "all:1");
    ScopedVariable http("http_proxy", "plain:1");
    ScopedVariable httpsUpper("HTTPS_PROXY", "secure-upper:1");
    EXPECT_EQ(ProxyForRequest("http", "qlt.example.net").proxy, "plain:1");
    EXPECT_EQ(ProxyForRequest("https", "qlt.example.net").proxy, "secure-upper:1");
    ScopedVariable https("https_proxy", "secure:1");
    EXPECT_EQ(ProxyForRequest("https", "qlt.example.net").proxy, "secure:1");
    ScopedVariable exempt("NO_PROXY", "example.net");
    EXPECT_FALSE(ProxyForRequest("https", "qlt.example.net").useProxy);
    ScopedVariable exemptLower("no_proxy", "other.org");
    EXPECT_TRUE(ProxyForRequest("https", "qlt.example.net").useProxy)
        << "no_proxy wins over NO_PROXY";
  }
  ScopedVariable empty("http_proxy", "");
  EXPECT_FALSE(ProxyForRequest("http", "qlt.example.net").useProxy);
}

}  // namespace
