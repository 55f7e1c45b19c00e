// Reading challenges and making their answers: Basic, and Digest with MD5 and
// SHA-256, checked against the examples of RFC 2617 and RFC 7616 and, on the
// wire, against digests made by the openssl program.
#include <gtest/gtest.h>

#include "platform/process/ProcessRunner.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/http/HTTPTestSupport.h"
#include "utils/http/HTTPAuthChallenges.h"
#include "utils/http/HTTPAuthentication.h"
#include "utils/http/HTTPRequestMessage.h"
#include "utils/http/HTTPResponseMessage.h"

namespace {

using VORBUtils::HTTPAuthChallenge;
using VORBUtils::ParseAuthChallenges;

// A comma separates parameters as well as challenges, so the parser has to look at what follows
// it: a name with "=" stays in the Digest challenge, while "Basic realm" starts a new one. The
// comma inside the quoted realm must not split, the escaped quote in the nonce comes back as a
// plain quote, and NONCE is found under its lower-case name.
TEST(AuthChallenges, ReadsSchemesParametersAndToken68) {
  std::vector<HTTPAuthChallenge> challenges = ParseAuthChallenges(
      "Digest realm=\"a, b\", NONCE=\"n\\\"q\", qop=\"auth,auth-int\", stale=false, "
      "Basic realm=QLT, Negotiate abc==, NTLM");
  // The count must hold before the indexing below, so this one stops the test.
  ASSERT_EQ(challenges.size(), 4u);
  EXPECT_EQ(challenges[0].scheme, "Digest");
  EXPECT_EQ(challenges[0].parameter("realm"), "a, b");
  EXPECT_EQ(challenges[0].parameter("nonce"), "n\"q");
  EXPECT_EQ(challenges[0].parameter("qop"), "auth,auth-int");
  EXPECT_EQ(challenges[0].parameter("stale"), "false");
  EXPECT_EQ(challenges[1].scheme, "Basic");
  EXPECT_EQ(challenges[1].parameter("realm"), "QLT");
  EXPECT_EQ(challenges[2].scheme, "Negotiate");
  // What follows Negotiate ends in "==" and is no name with a value, so it is kept apart from the
  // parameters.
  EXPECT_EQ(challenges[2].token68, "abc==");
  EXPECT_EQ(challenges[3].scheme, "NTLM");
  EXPECT_TRUE(challenges[3].parameters.empty());
}

// Challenges completed before the fault are kept, and the one in which it occurs is dropped whole.
// The unterminated realm costs only the Digest challenge, leaving 1, while "junk" follows the
// Basic parameter without a comma and so takes Basic with it, leaving 0. Empty list elements are
// no fault: ",," and a trailing comma still give 2.
TEST(AuthChallenges, StopsAtTheFirstMalformedPart) {
  struct Case {
    const char* value;
    size_t count;
  };
  const Case cases[] = {
      {"", 0},
      {" , ,", 0},
      {"Basic realm=\"QLT\", Digest realm=\"unterminated", 1},
      {"Basic realm=\"QLT\" junk", 0},
      {"Basic realm=QLT,,  Digest nonce=1 ,", 2},
      {"=\"x\"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAuthChallenges(c.value).size(), c.count) << c.value;
}

// For values that must hold exactly one challenge. Another count fails the test, but an empty
// challenge is still returned, so the caller's later checks run without indexing an empty vector.
HTTPAuthChallenge Challenge(const std::string& value) {
  std::vector<HTTPAuthChallenge> challenges = ParseAuthChallenges(value);
  EXPECT_EQ(challenges.size(), 1u);
  return challenges.empty() ? HTTPAuthChallenge() : challenges[0];
}

// The "response" parameter of a Digest answer.
std::string ResponseOf(const std::string& answer) {
  // An answer has the same shape as a challenge, a scheme followed by named values, so the same
  // parser reads it back.
  std::vector<HTTPAuthChallenge> parsed = ParseAuthChallenges(answer);
  return parsed.empty() ? std::string() : parsed[0].parameter("response");
}

TEST(DigestAnswer, MatchesTheRfc2617Example) {
  HTTPAuthChallenge challenge = Challenge(
      "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
  // The last argument fixes the client nonce. It goes into the digest, so the published response
  // can be matched only with the published value.
  std::string answer = VORBUtils::HTTPAuthentication::DigestAnswer(
      challenge, "GET", "/dir/index.html", "Mufasa", "Circle Of Life", "0a4f113b");
  EXPECT_EQ(ResponseOf(answer), "6629fae49393a05397450978507c4ef1");
  HTTPAuthChallenge fields = Challenge(answer);
  EXPECT_EQ(fields.scheme, "Digest");
  EXPECT_EQ(fields.parameter("username"), "Mufasa");
  EXPECT_EQ(fields.parameter("uri"), "/dir/index.html");
  // The challenge offers both auth and auth-int; the answer must name the single one it used.
  EXPECT_EQ(fields.parameter("qop"), "auth");
  EXPECT_EQ(fields.parameter("nc"), "00000001");
  EXPECT_EQ(fields.parameter("cnonce"), "0a4f113b");
  EXPECT_EQ(fields.parameter("opaque"), "5ccc069c403ebaf9f0171e9517f40e41");
}

TEST(DigestAnswer, MatchesTheRfc7616ExamplesForSha256AndMd5) {
  // Both passes share these parameters, so the algorithm alone accounts for the different digests.
  // The qop list has a space after its comma, unlike the RFC 2617 example, and must still yield
  // auth.
  const std::string rest =
      "realm=\"http-auth@example.org\", qop=\"auth, auth-int\", "
      "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
      "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"";
  const char* cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
  std::string sha256 = VORBUtils::HTTPAuthentication::DigestAnswer(
      Challenge("Digest " + rest + ", algorithm=SHA-256"), "GET", "/dir/index.html", "Mufasa",
      "Circle of Life", cnonce);
  EXPECT_EQ(ResponseOf(sha256), "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
  EXPECT_EQ(Challenge(sha256).parameter("algorithm"), "SHA-256");
  std::string md5 = VORBUtils::HTTPAuthentication::DigestAnswer(
      Challenge("Digest " + rest + ", algorithm=MD5"), "GET", "/dir/index.html", "Mufasa",
      "Circle of Life", cnonce);
  EXPECT_EQ(ResponseOf(md5), "8ca523f5e9506fed4657c9700eebdbec");
}

TEST(DigestAnswer, UsesTheExtendedFormForANonAsciiUserName) {
  std::string answer = VORBUtils::HTTPAuthentication::DigestAnswer(
      Challenge("Digest realm=\"r\", nonce=\"n\""), "GET", "/", "J\xC3\xA4s\xC3\xB8n", "pw", "c");
  // Each byte of the UTF-8 name outside ASCII is percent-encoded by itself, so the two bytes C3 A4
  // become %C3%A4, while plain letters stay as they are.
  EXPECT_NE(answer.find("username*=UTF-8''J%C3%A4s%C3%B8n"), std::string::npos) << answer;
}

// A 401 response offering these WWW-Authenticate values.
VORBUtils::HTTPResponseMessage Offering(const std::vector<std::string>& values) {
  VORBUtils::HTTPResponseMessage response;
  response.statusCode = 401;
  response.headerComplete = true;
  // Each value becomes a field of its own under the same name, in the order given, as when a
  // server sends several such header lines.
  for (const std::string& value : values) response.fields.emplace_back("WWW-Authenticate", value);
  return response;
}

// The answer chosen for the response, or "" when none can be made.
std::string AnswerTo(const VORBUtils::HTTPResponseMessage& response) {
  // An empty result covers both ways of failing: no offered challenge is usable, or one was chosen
  // but applying the credentials to it failed.
  auto authentication = VORBUtils::HTTPAuthentication::CreateFromResponse(response);
  if (!authentication) return std::string();
  VORBUtils::HTTPRequestMessage request;
  EXPECT_TRUE(request.create("GET", "http://127.0.0.1/x"));
  VORBUtils::StreamError error;
  if (!authentication->applyCredentials(request, "qlt-user", "secret", error)) return std::string();
  const std::string* answer = request.headerField("Authorization");
  return answer ? *answer : std::string();
}

TEST(Authentication, TakesTheStrongestChallengeItCanAnswer) {
  struct Case {
    std::vector<std::string> offered;
    const char* answerStart;  // "" when nothing can be answered
  };
  // Digest wins over Basic even when it is listed second. A Digest challenge that can't be
  // answered, for its algorithm, for offering only auth-int or for lacking a nonce, is passed
  // over: Basic is taken if it is there, otherwise nothing.
  const Case cases[] = {
      {{"Basic realm=\"QLT\""}, "Basic "},
      {{"Basic realm=a", "Digest realm=b, nonce=n"}, "Digest "},
      {{"Digest realm=b, nonce=n, algorithm=MD5", "Digest realm=b, nonce=n, algorithm=SHA-256"},
       "Digest "},
      {{"Digest realm=b, nonce=n, algorithm=SHA-512-256", "Basic realm=a"}, "Basic "},
      {{"Digest realm=b, nonce=n, qop=\"auth-int\""}, ""},
      {{"Digest realm=b"}, ""},  // no nonce
      {{"Negotiate", "NTLM"}, ""},
  };
  for (const Case& c : cases) {
    std::string answer = AnswerTo(Offering(c.offered));
    // Only the start is compared, since the rest of a Digest answer is not fixed here. With an
    // empty answerStart this compares "" with "" and always holds, hence the stricter check that
    // follows.
    EXPECT_EQ(answer.substr(0, std::string(c.answerStart).size()), c.answerStart) << c.offered[0];
    if (*c.answerStart == '\0') {
      EXPECT_EQ(answer, "") << c.offered[0];
    }
  }
  // The table sees only the scheme, which is the same for both of these challenges. MD5 is listed
  // first, so finding SHA-256 shows that strength decides and not position.
  EXPECT_NE(AnswerTo(Offering({"Digest realm=b, nonce=n, algorithm=MD5",
                               "Digest realm=b, nonce=n, algorithm=SHA-256"}))
                .find("algorithm=SHA-256"),
            std::string::npos);
}

TEST(Authentication, NeedsAChallengeOfTheRightKind) {
  VORBUtils::HTTPResponseMessage response = Offering({"Basic realm=x"});
  // The same header field that is usable with a 401 must be ignored when the status asks for no
  // credentials.
  response.statusCode = 200;
  EXPECT_FALSE(VORBUtils::HTTPAuthentication::CreateFromResponse(response));
  response.statusCode = 407;  // wants Proxy-Authenticate
  EXPECT_FALSE(VORBUtils::HTTPAuthentication::CreateFromResponse(response));
  // This replaces the WWW-Authenticate field. The lower-case name shows that field names are
  // matched without regard to case.
  response.fields = {{"proxy-authenticate", "Basic realm=x"}};
  EXPECT_TRUE(VORBUtils::HTTPAuthentication::CreateFromResponse(response));
}

// The digest of `text` by the openssl program ("md5" or "sha256").
std::string OpenSSLDigest(const std::string& algorithm, const std::string& text) {
  std::string file = vorbtest::MakeTempDir("digest") + "/input";
  vorbtest::WriteFile(file, text);
  platform::ProcessOptions options;
  options.captureOutput = true;
  platform::ProcessResult result =
      platform::RunProcess("/usr/bin/openssl", {"dgst", "-" + algorithm, "-r", file}, options);
  EXPECT_TRUE(result.succeeded());
  // With -r the program prints the digest first, then a space and the file name, so the text
  // before the first space is the digest.
  return result.output.substr(0, result.output.find(' '));
}

TEST(Authentication, DigestAnswerOnTheWireIsRight) {
  struct Case {
    const char* algorithm;
    const char* opensslName;
  };
  // MD5-sess derives its secret in one more step but hashes with plain MD5, so the name for
  // openssl is kept separately.
  for (const Case& c : {Case{"SHA-256", "sha256"}, Case{"MD5-sess", "md5"}}) {
    vorbtest::ScriptedHTTPServer server;
    // The replies are used in order: the 401 makes the connector send again with credentials, and
    // the 200 ends the exchange. That gives the two requests counted below.
    server.Then({httptest::Reply(401, {{"WWW-Authenticate", "Basic realm=\"QLT\""},
                                       {"WWW-Authenticate",
                                        std::string("Digest realm=\"QLT\", nonce=\"abc123\", "
                                                    "qop=\"auth\", opaque=\"op\", algorithm=") +
                                            c.algorithm}}),
                 httptest::Reply(200)});
    VORBUtils::HTTPConnector connector;
    // The password holds markup characters, a quote and a non-ASCII letter; its bytes must enter
    // the hash unchanged.
    connector.setAuthCredentials("qlt-user", "p&<\"\xC3\xA4ss");
    VORBUtils::HTTPRequest request;
    request.url = server.url();
    request.path = "/authorize?session=1";
    request.method = "POST";
    request.timeout = 10;
    ASSERT_EQ(httptest::Send(connector, request).result, 0) << c.algorithm;
    ASSERT_EQ(server.RequestCount(), 2u);
    std::optional<std::string> answer = server.Requests()[1].field("Authorization");
    ASSERT_TRUE(answer);
    HTTPAuthChallenge sent = Challenge(*answer);
    EXPECT_EQ(sent.scheme, "Digest");
    EXPECT_EQ(sent.parameter("uri"), "/authorize?session=1");
    EXPECT_EQ(sent.parameter("opaque"), "op");
    EXPECT_EQ(sent.parameter("algorithm"), c.algorithm);
    // The connector picks this value itself, so it is read back from the answer to compute the
    // expected digest.
    const std::string cnonce = sent.parameter("cnonce");
    EXPECT_EQ(cnonce.size(), 32u);
    auto H = [&](const std::string& text) { return OpenSSLDigest(c.opensslName, text); };
    // The secret is the hash of user, realm and password. For MD5-sess that hash is hashed once
    // more together with both nonces.
    std::string secret = H("qlt-user:QLT:p&<\"\xC3\xA4ss");
    if (std::string(c.algorithm) == "MD5-sess") secret = H(secret + ":abc123:" + cnonce);
    // The count is 00000001 because the nonce is used for the first time. The inner hash covers
    // the method and the path with its query, so dropping "?session=1" would change the result.
    std::string expected =
        H(secret + ":abc123:00000001:" + cnonce + ":auth:" + H("POST:/authorize?session=1"));
    EXPECT_EQ(sent.parameter("response"), expected) << c.algorithm;
  }
}

}  // namespace
