// The server sign-in session end to end: the library loaded by the test host,
// the real store file, real servers on loopback (nginx as the QLT server,
// tinyproxy and the scripted server as proxies).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qltsignin/NMBInterface.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptedHTTPServer.h"
#include "tests/support/SignInHost.h"
#include "tests/support/SignInServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TinyProxy.h"

namespace {

using vorbtest::Fields;
using vorbtest::FieldValue;
using vorbtest::ZelArgs;

const char kUser[] = "qlt-user";
// Every character that XML, a Basic header or a C string might mangle.
const char kPassword[] = "p&ss<w>\"'\xc3\xb6";
const char kUserGUID[] = "5F1C6B0E-USER-GUID";

class ServerSession : public vorbtest::SignInHost {
 protected:
  void SetUp() override {
    keyring = std::make_unique<vorbtest::KeyringSession>();
    ASSERT_TRUE(keyring->running());
    SignInHost::SetUp();
    server =
        std::make_unique<vorbtest::SignInServer>(vorbtest::MakeTempDir("nginx"), kUser, kPassword);
    ASSERT_TRUE(server->running()) << server->errorLog();
  }
  void TearDown() override {
    CheckNoPasswordInTheClear();
    for (const char* name :
         {"http_proxy", "https_proxy", "VORB_CA_FILE", "VORB_QLT_REQUEST_TIMEOUT"})
      unsetenv(name);
    SignInHost::TearDown();
    keyring.reset();
  }

  std::string AuthorizePayload(const std::string& sessionID, const std::string& url,
                               const std::string& password = kPassword) {
    return ZelArgs({{"qltURL", url},
                    {"userGUID", kUserGUID},
                    {"userName", kUser},
                    {"password", password},
                    {"sessionID", sessionID}});
  }
  std::string FetchPayload(const std::string& sessionID) {
    return ZelArgs(
        {{"sessionID", sessionID}, {"userGUID", kUserGUID}, {"qltURL", server->signInURL()}});
  }
  std::optional<std::string> Status(const vorbhost::LibraryReply& reply) {
    return FieldValue(ResultOf(reply), "status");
  }
  // The fields of the last status message of that name; fails when none came.
  Fields Last(const std::string& name) {
    std::vector<vorbhost::SentMessage> sent = StatusMessages(name);
    EXPECT_FALSE(sent.empty()) << name;
    return sent.empty() ? Fields() : FieldsOf(sent.back());
  }
  // The requests nginx answered so far, once it has logged `count` of them.
  std::vector<int> Requests(size_t count) {
    vorbtest::WaitFor([&] { return server->signInStatuses().size() >= count; });
    return server->signInStatuses();
  }
  // A record of the store, through the loaded library's own store interface.
  int WriteStoreRecord(const char* subDomain, const char* key, const std::string& value) {
    void* library = dlopen(QLTSIGNIN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return -100;
    auto create =
        reinterpret_cast<NMBLibStruct* (*)(const char*)>(dlsym(library, "nmb_createLibRef"));
    auto set = reinterpret_cast<int (*)(NMBLibStruct*, const char*, const char*, const char*,
                                        const char*)>(dlsym(library, "nmb_setValueForKey"));
    auto release = reinterpret_cast<int (*)(void**)>(dlsym(library, "nmb_freeLibRef"));
    int result = -101;
    if (create != nullptr && set != nullptr && release != nullptr) {
      void* ref = create(nullptr);
      result = ref != nullptr
                   ? set(static_cast<NMBLibStruct*>(ref), "VORB", subDomain, key, value.c_str())
                   : -102;
      release(&ref);
    }
    dlclose(library);
    return result;
  }
  void WriteProxyCredentials(const std::string& user, const std::string& password) {
    ASSERT_EQ(WriteStoreRecord("ProxyCredentials", "ProxyUsername", user), 0);
    ASSERT_EQ(WriteStoreRecord("ProxyCredentials", "ProxyPassword", password), 0);
  }
  // The user records of kUserGUID in the store file, read by the sqlite3 shell.
  std::string StoredRecords() {
    std::vector<std::string> lines = storetest::ShellLines(
        vorbtest::UserStoreFile(),
        std::string("SELECT count(*) FROM nmb_data WHERE domain = 'VORB' AND ") +
            "subDomain = 'QLTSignIn' AND key = '" + kUserGUID + "';");
    return lines.empty() ? "" : lines[0];
  }
  void UseProxy(const std::string& url) {
    setenv("http_proxy", url.c_str(), 1);
    setenv("https_proxy", url.c_str(), 1);
  }
  // Nothing the host logged and no file below HOME holds the password (the
  // keyring keeps its encrypted file in a home of its own).
  void CheckNoPasswordInTheClear() {
    for (const vorbhost::LogLine& line : host().logLines()) {
      EXPECT_EQ(line.message.find(kPassword), std::string::npos) << line.message;
      EXPECT_EQ(line.message.find("p&amp;ss"), std::string::npos) << line.message;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(vorbtest::TestHome(), error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error || !it->is_regular_file() || it->is_symlink()) continue;
      std::string content = vorbtest::ReadFile(it->path().string());
      EXPECT_EQ(content.find(kPassword), std::string::npos) << it->path();
      EXPECT_EQ(content.find(vorbhost::EscapeXml(kPassword)), std::string::npos) << it->path();
    }
  }

  std::unique_ptr<vorbtest::KeyringSession> keyring;
  std::unique_ptr<vorbtest::SignInServer> server;
};

Fields AuthorizeStatus(const std::string& status, const std::string& authStatus,
                       const std::string& user, const std::string& password,
                       const std::string& sessionID) {
  return {{"status", status},
          {"authStatus", authStatus},
          {"username", user},
          {"password", password},
          {"sessionID", sessionID}};
}

class Scenario : public ServerSession,
                 public ::testing::WithParamInterface<vorbhost::DeliveryMode> {};

// The whole sign-in of one user: authorise, fetch and re-authenticate the
// stored user, sign out, fetch again (nothing stored), close.
TEST_P(Scenario, SignInFetchSignOutAndClose) {
  host().SetDeliveryMode(GetParam());
  const std::string id = OpenSession();

  EXPECT_EQ(host().Process("AuthorizeQLTUser", AuthorizePayload(id, server->signInURL())).text,
            "success");
  EXPECT_EQ(Requests(2), (std::vector<int>{401, 200}));
  // Two POSTs to the URL as given, the second with the user's Basic credentials.
  EXPECT_EQ(server->signInRequests(),
            (std::vector<std::string>{"POST / -", std::string("POST / ") + kUser}));
  ASSERT_EQ(StatusMessages("Keyfold_QLTAuthorizeStatus").size(), 1u);
  vorbhost::SentMessage authorised = StatusMessages("Keyfold_QLTAuthorizeStatus")[0];
  EXPECT_EQ(FieldsOf(authorised), AuthorizeStatus("0", "0", kUser, kPassword, id));
  EXPECT_EQ(authorised.enableLog, 0);
  EXPECT_EQ(authorised.targetID, "com.zorvan.TestCaller");
  EXPECT_EQ(authorised.sourceInstanceID, host().startup().appletInstanceID.value());
  EXPECT_EQ(StoredRecords(), "1");
  EXPECT_EQ(keyring->CountItems(), 1);

  vorbhost::LibraryReply fetch = host().Process("FetchUserCredentials", FetchPayload(id));
  EXPECT_EQ(Status(fetch), std::optional<std::string>("0"));
  std::vector<vorbhost::SentMessage> posted = StatusMessages("AuthenticateQLTUserAsync");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].isAsync, 1);
  EXPECT_EQ(posted[0].targetType, "Applet");
  EXPECT_EQ(posted[0].targetID, host().startup().appletID.value());
  EXPECT_EQ(posted[0].targetVersion, host().startup().appletVersion.value());
  EXPECT_EQ(posted[0].targetInstanceID, host().startup().appletInstanceID.value());
  EXPECT_EQ(posted[0].sourceID, host().startup().appletID.value());
  EXPECT_EQ(posted[0].sourceVersion, host().startup().appletVersion.value());
  EXPECT_EQ(posted[0].sourceInstanceID, host().startup().appletInstanceID.value());
  std::string root;
  EXPECT_EQ(vorbtest::ChildFields(posted[0].xmlData, &root),
            std::optional<Fields>(Fields{
                {"sessionID", id}, {"userGUID", kUserGUID}, {"qltURL", server->signInURL()}}));
  EXPECT_EQ(root, "zelArgs");
  ASSERT_EQ(host().deliveries().size(), 1u);
  EXPECT_EQ(host().deliveries()[0].reply.text, "success");
  EXPECT_EQ(host().deliveries()[0].reentrant, GetParam() == vorbhost::DeliveryMode::Reentrant);
  std::vector<vorbhost::SentMessage> fetched = StatusMessages("Keyfold_FetchUserCredentialStatus");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(FieldsOf(fetched[0]), AuthorizeStatus("0", "0", kUser, kPassword, id));
  EXPECT_EQ(fetched[0].enableLog, 0);
  EXPECT_EQ(Requests(4), (std::vector<int>{401, 200, 401, 200}));
  const std::string basic = std::string("POST / ") + kUser;
  EXPECT_EQ(server->signInRequests(),
            (std::vector<std::string>{"POST / -", basic, "POST / -", basic}));

  const std::string signOut = ZelArgs({{"sessionID", id}, {"userGUID", kUserGUID}});
  EXPECT_EQ(Status(host().Process("SignOutUser", signOut)), std::optional<std::string>("0"));
  EXPECT_EQ(StoredRecords(), "0");
  EXPECT_EQ(keyring->CountItems(), 0);
  EXPECT_EQ(Last("Keyfold_SignOutStatus"),
            (Fields{{"status", "0"}, {"sessionType", "1"}, {"sessionID", id}}));
  EXPECT_EQ(Status(host().Process("SignOutUser", signOut)), std::optional<std::string>("27"));
  EXPECT_EQ(FieldValue(Last("Keyfold_SignOutStatus"), "status"), std::optional<std::string>("27"));

  EXPECT_EQ(Status(host().Process("FetchUserCredentials", FetchPayload(id))),
            std::optional<std::string>("0"));
  EXPECT_EQ(Last("Keyfold_FetchUserCredentialStatus"),
            AuthorizeStatus("25", "-100000", "", "", id));
  EXPECT_EQ(server->signInStatuses().size(), 4u);

  EXPECT_EQ(host().Process("SigningOut", "<zelArgs/>").text, "Success");
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))),
            std::optional<std::string>("0"));
  EXPECT_EQ(Status(host().Process("CloseSession", ZelArgs({{"sessionID", id}}))),
            std::optional<std::string>("17"));
  EXPECT_EQ(host().Finalize("done"), 1);
}

INSTANTIATE_TEST_SUITE_P(Delivery, Scenario,
                         ::testing::Values(vorbhost::DeliveryMode::AfterReturn,
                                           vorbhost::DeliveryMode::Reentrant),
                         [](const ::testing::TestParamInfo<vorbhost::DeliveryMode>& info) {
                           return info.param == vorbhost::DeliveryMode::Reentrant ? "Reentrant"
                                                                                  : "AfterReturn";
                         });

// A host unloads the library after it has used the keychain and loads it
// again: the library really goes, and the keychain works as before (its
// client library stays loaded once used). The sign-in runs on a thread of its
// own that ends before the unload, since the library's per-thread caches keep
// it loaded while a thread that used them lives.
TEST_F(ServerSession, UnloadedAfterKeychainUseTheLibraryLoadsAndWorksAgain) {
  // Both loads must derive the same store keys: without a platform serial
  // (or a network address) each load signs the machine at random, and the
  // second could not read what the first stored.
  const std::string dmi = std::string(getenv("VORB_ROOT_PREFIX")) + "/sys/class/dmi/id";
  std::filesystem::create_directories(dmi);
  vorbtest::WriteFile(dmi + "/product_serial", "C02RELOADTEST\n");
  std::thread([&] {
    const std::string id = OpenSession();
    EXPECT_EQ(host().Process("AuthorizeQLTUser", AuthorizePayload(id, server->signInURL())).text,
              "success");
    host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
    host().Finalize();
  }).join();
  EXPECT_EQ(keyring->CountItems(), 1);
  host().Unload();
  EXPECT_EQ(dlopen(QLTSIGNIN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the library stayed loaded";

  ASSERT_TRUE(host().Load(QLTSIGNIN_LIBRARY_PATH)) << host().error();
  ASSERT_EQ(host().Initialize(), 1);
  const std::string again = OpenSession();
  const std::string signOut = ZelArgs({{"sessionID", again}, {"userGUID", kUserGUID}});
  EXPECT_EQ(Status(host().Process("SignOutUser", signOut)), std::optional<std::string>("0"));
  EXPECT_EQ(keyring->CountItems(), 0);
  EXPECT_EQ(StoredRecords(), "0");
  host().Process("CloseSession", ZelArgs({{"sessionID", again}}));
}

TEST_F(ServerSession, WrongPasswordIsReportedAndNothingStored) {
  const std::string id = OpenSession();
  host().Process("AuthorizeQLTUser", AuthorizePayload(id, server->signInURL(), "wrong"));
  EXPECT_EQ(Last("Keyfold_QLTAuthorizeStatus"), AuthorizeStatus("0", "401", kUser, "wrong", id));
  EXPECT_EQ(Requests(2), (std::vector<int>{401, 401}));
  EXPECT_EQ(keyring->CountItems(), 0);
  EXPECT_EQ(StoredRecords(), "0");
  bool logged = false;
  for (const vorbhost::LogLine& line : host().logLines())
    logged |= line.level == 20 && line.component == "QLTSignIn" &&
              line.message == "Authentication Response 401";
  EXPECT_TRUE(logged) << AllLogText();
  host().Process("FetchUserCredentials", FetchPayload(id));
  host().DeliverQueued();
  EXPECT_EQ(FieldValue(Last("Keyfold_FetchUserCredentialStatus"), "status"),
            std::optional<std::string>("25"));
  host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

// Storing fails after a successful authorisation (no keychain to hold the
// password): the caller still sees status 0 and authStatus 0; the user record
// stays written and points to no item, so a fetch finds nothing.
TEST_F(ServerSession, AFailedStoreAfterAnAuthorisationIsNotReported) {
  keyring.reset();
  const std::string id = OpenSession();
  host().Process("AuthorizeQLTUser", AuthorizePayload(id, server->signInURL()));
  EXPECT_EQ(Last("Keyfold_QLTAuthorizeStatus"), AuthorizeStatus("0", "0", kUser, kPassword, id));
  EXPECT_EQ(Requests(2), (std::vector<int>{401, 200}));
  EXPECT_EQ(StoredRecords(), "1");
  host().Process("FetchUserCredentials", FetchPayload(id));
  host().DeliverQueued();
  EXPECT_EQ(Last("Keyfold_FetchUserCredentialStatus"),
            AuthorizeStatus("25", "-100000", "", "", id));
  EXPECT_EQ(server->signInStatuses().size(), 2u);
  host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

// Each missing element: status 1, no request, its own ERROR line; the
// element-less session ID row puts the ID outside zelArgs, where the
// processor finds it and the session does not.
TEST_F(ServerSession, MissingElementsOfAnAuthorisation) {
  const std::string id = OpenSession();
  struct Case {
    const char* missing;
    const char* line;
  };
  const Case cases[] = {
      {"qltURL", "AuthorizeQLTUser::QLT URL could not be retrieved"},
      {"userGUID", "AuthorizeQLTUser::QLT pguid could not be retrieved"},
      {"userName", "AuthorizeQLTUser::QLT username could not be retrieved"},
      {"password", "AuthorizeQLTUser::QLT password could not be retrieved"},
      {"sessionID", "AuthorizeQLTUser::QLT session ID could not be retrieved"},
  };
  for (const Case& c : cases) {
    Fields fields = {{"qltURL", server->signInURL()},
                     {"userGUID", kUserGUID},
                     {"userName", kUser},
                     {"password", kPassword},
                     {"sessionID", id}};
    Fields kept;
    for (const auto& field : fields)
      if (field.first != c.missing) kept.push_back(field);
    std::string payload = ZelArgs(kept);
    if (std::string(c.missing) == "sessionID") {
      payload = "<command><sessionID>" + id + "</sessionID>" + payload + "</command>";
    }
    host().ClearRecords();
    EXPECT_EQ(host().Process("AuthorizeQLTUser", payload).text, "success") << c.missing;
    std::string user = std::string(c.missing) == "userName" ? "" : kUser;
    std::string password = std::string(c.missing) == "password" ? "" : kPassword;
    EXPECT_EQ(Last("Keyfold_QLTAuthorizeStatus"),
              AuthorizeStatus("1", "-100000", user, password, id))
        << c.missing;
    bool logged = false;
    for (const vorbhost::LogLine& line : host().logLines())
      logged |= line.level == 50 && line.message == c.line && line.component == "QLTSignIn";
    EXPECT_TRUE(logged) << c.line << "\n" << AllLogText();
  }
  EXPECT_TRUE(server->signInStatuses().empty());
  host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

// Through an authenticating tinyproxy in front of nginx, with the proxy
// credentials in the store: the proxy asks (407), then the server (401), then
// 200.
TEST_F(ServerSession, ThroughAnAuthenticatingProxy) {
  vorbtest::TinyProxy proxy(vorbtest::MakeTempDir("proxy"), "proxy-user", "proxy-pass");
  ASSERT_TRUE(proxy.running()) << proxy.log();
  UseProxy(proxy.url());
  WriteProxyCredentials("proxy-user", "proxy-pass");
  const std::string id = OpenSession();
  host().Process("AuthorizeQLTUser", AuthorizePayload(id, server->signInURL()));
  EXPECT_EQ(FieldValue(Last("Keyfold_QLTAuthorizeStatus"), "authStatus"),
            std::optional<std::string>("0"));
  EXPECT_EQ(Requests(2), (std::vector<int>{401, 200}));
  // Three requests reached the proxy: the first stopped there (407).
  auto proxied = [&proxy] {
    std::string log = proxy.log();
    size_t count = 0;
    for (size_t at = log.find("]: Request ("); at != std::string::npos;
         at = log.find("]: Request (", at + 1))
      ++count;
    return count;
  };
  vorbtest::WaitFor([&] { return proxied() >= 3; });
  EXPECT_EQ(proxied(), 3u);
  host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

// A proxy that keeps asking (the scripted one: the packaged tinyproxy answers
// a retry whose proxy credentials are wrong or empty with 401): 190 without
// stored proxy credentials (no records, or an empty user name), 191 with a
// wrong stored password.
TEST_F(ServerSession, ProxyAskingAgain) {
  const std::string challenge = vorbtest::ScriptedHTTPServer::Response(
      407, {{"Proxy-Authenticate", "Basic realm=\"proxy\""}});
  const std::string id = OpenSession();
  struct Case {
    const char* user;  // null: no proxy records in the store
    const char* authStatus;
  };
  for (const Case& c : {Case{nullptr, "190"}, Case{"", "190"}, Case{"proxy-user", "191"}}) {
    vorbtest::ScriptedHTTPServer proxy;
    ASSERT_TRUE(proxy.listening());
    proxy.Then({vorbtest::ScriptedHTTPServer::Action::Reply(challenge),
                vorbtest::ScriptedHTTPServer::Action::Reply(challenge)});
    UseProxy(proxy.url());
    if (c.user != nullptr) WriteProxyCredentials(c.user, "not-the-password");
    host().Process("AuthorizeQLTUser", AuthorizePayload(id, server->signInURL()));
    const std::string label = c.user != nullptr ? c.user : "(no records)";
    EXPECT_EQ(FieldValue(Last("Keyfold_QLTAuthorizeStatus"), "authStatus"),
              std::optional<std::string>(c.authStatus))
        << label;
    ASSERT_EQ(proxy.RequestCount(), 2u) << label;
    if (c.user != nullptr && *c.user != 0) {
      EXPECT_TRUE(proxy.Requests()[1].field("Proxy-Authorization").has_value());
    }
  }
  EXPECT_TRUE(server->signInStatuses().empty());
  host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

TEST_F(ServerSession, TLSTrustedThroughTheCAFileOnly) {
  vorbtest::TestCertificates certificates;
  ASSERT_TRUE(certificates.Make(vorbtest::MakeTempDir("certs"))) << certificates.error;
  vorbtest::SignInServer tls(vorbtest::MakeTempDir("tls"), kUser, kPassword, &certificates);
  ASSERT_TRUE(tls.running()) << tls.errorLog();
  setenv("VORB_CA_FILE", certificates.caFile.c_str(), 1);
  const std::string id = OpenSession();

  host().Process("AuthorizeQLTUser",
                 AuthorizePayload(id, tls.tlsURL(vorbtest::SignInServer::kSelfSigned)));
  std::string untrusted = FieldValue(Last("Keyfold_QLTAuthorizeStatus"), "authStatus").value_or("");
  EXPECT_TRUE(untrusted == "97" || untrusted == "98") << untrusted;
  host().Process("FetchUserCredentials", FetchPayload(id));
  host().DeliverQueued();
  EXPECT_EQ(FieldValue(Last("Keyfold_FetchUserCredentialStatus"), "status"),
            std::optional<std::string>("25"));

  host().Process("AuthorizeQLTUser",
                 AuthorizePayload(id, tls.tlsURL(vorbtest::SignInServer::kTrusted)));
  EXPECT_EQ(FieldValue(Last("Keyfold_QLTAuthorizeStatus"), "authStatus"),
            std::optional<std::string>("0"));
  host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

TEST_F(ServerSession, NothingListeningOrNoAnswer) {
  const std::string id = OpenSession();
  vorbtest::RefusingLoopbackPort refusing;
  ASSERT_GT(refusing.port(), 0);
  host().Process("AuthorizeQLTUser",
                 AuthorizePayload(id, "http://127.0.0.1:" + std::to_string(refusing.port())));
  std::string refused = FieldValue(Last("Keyfold_QLTAuthorizeStatus"), "authStatus").value_or("");
  EXPECT_EQ(refused, "65");

  // A server that never answers is given up after the time-out setting.
  setenv("VORB_QLT_REQUEST_TIMEOUT", "1", 1);
  vorbtest::ScriptedHTTPServer silent;
  silent.Then(vorbtest::ScriptedHTTPServer::Action::Silent());
  host().Process("AuthorizeQLTUser", AuthorizePayload(id, silent.url()));
  EXPECT_EQ(FieldValue(Last("Keyfold_QLTAuthorizeStatus"), "authStatus"),
            std::optional<std::string>("2"));
  host().Process("FetchUserCredentials", FetchPayload(id));
  host().DeliverQueued();
  EXPECT_EQ(FieldValue(Last("Keyfold_FetchUserCredentialStatus"), "status"),
            std::optional<std::string>("25"));
  host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

// Several host threads, each with its own session, authorising at once.
TEST_F(ServerSession, SessionsOnSeveralThreads) {
  // The library stays mapped until the process ends: the leak check at exit
  // walks what the finished threads left behind, thread-local blocks of the
  // library included, and cannot read them once it is unloaded.
  ASSERT_NE(dlopen(QLTSIGNIN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE), nullptr);
  constexpr int kThreads = 4;
  std::vector<std::string> ids;
  for (int i = 0; i < kThreads; ++i) ids.push_back(OpenSession());
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      std::string password = i % 2 == 0 ? std::string(kPassword) : "wrong";
      if (host()
              .Process("AuthorizeQLTUser", AuthorizePayload(ids[i], server->signInURL(), password))
              .text == "success")
        ++answered;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered.load(), kThreads);
  std::vector<vorbhost::SentMessage> sent = StatusMessages("Keyfold_QLTAuthorizeStatus");
  ASSERT_EQ(sent.size(), static_cast<size_t>(kThreads));
  for (int i = 0; i < kThreads; ++i) {
    int found = 0;
    for (const vorbhost::SentMessage& message : sent) {
      Fields fields = FieldsOf(message);
      if (FieldValue(fields, "sessionID") != ids[i]) continue;
      ++found;
      EXPECT_EQ(fields, AuthorizeStatus("0", i % 2 == 0 ? "0" : "401", kUser,
                                        i % 2 == 0 ? kPassword : "wrong", ids[i]));
    }
    EXPECT_EQ(found, 1) << ids[i];
  }
  for (const std::string& id : ids) host().Process("CloseSession", ZelArgs({{"sessionID", id}}));
}

}  // namespace
