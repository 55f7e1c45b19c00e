// One sign-in of a user through the library against a local nginx, in the
// same run as the same work done directly:
// (A) "AuthorizeQLTUser" through processMessage, from payload to status
//     message: a POST answered 401, the same POST with Basic credentials
//     answered 200, then the credentials stored (the user record in the store
//     file, the password in the keychain, a private gnome-keyring);
// (B) libcurl making the same two POSTs, SQLite and libsecret making the same
//     calls the session's storage makes: the proxy key read, the old record
//     read and deleted with its item, the new record written through a fresh
//     connection, the new item deleted and then added.
// Prints A/B; also OpenSession+CloseSession pairs per second on 1 and 4
// threads.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libsecret/secret.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/RateReporter.h"
#include "host/TestHost.h"
#include "tests/support/KeychainItemSchema.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/SignInServer.h"
#include "tests/support/TestEnv.h"

namespace {

const char kUser[] = "qlt-user";
const char kPassword[] = "secret";
const char kAnswer[] = "Authorization: Basic cWx0LXVzZXI6c2VjcmV0";  // qlt-user:secret
const char kUserGUID[] = "6A1F0C2E-5B7D-4E39-9C1A-2D8E4F6B0A13";

std::optional<vorbtest::SignInServer> server;
vorbhost::TestHost* host = nullptr;
std::string sessionID;

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  size_t start = text.find(open);
  if (start == std::string::npos) return "";
  start += open.size();
  size_t end = text.find(close, start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

std::string OpenSession() {
  return Between(
      host->Process("OpenSession",
                    "<zelArgs><sessionType>1</sessionType><callerID>com.zorvan.Bench</callerID>"
                    "<callerVersion>1.0</callerVersion><callerInstanceID>bench-1</callerInstanceID>"
                    "<callerType>Applet</callerType></zelArgs>")
          .text,
      "<sessionID>", "</sessionID>");
}

void BM_AuthorizeThroughProcessMessage(benchmark::State& state) {
  const std::string payload = "<zelArgs><sessionID>" + sessionID + "</sessionID><qltURL>" +
                              server->signInURL() + "</qltURL><userGUID>" + kUserGUID +
                              "</userGUID><userName>" + kUser + "</userName><password>" +
                              kPassword + "</password></zelArgs>";
  for (auto _ : state) {
    host->ClearRecords();
    host->Process("AuthorizeQLTUser", payload);
    std::vector<vorbhost::SentMessage> sent = host->MessagesNamed("Keyfold_QLTAuthorizeStatus");
    if (sent.size() != 1 || Between(sent[0].xmlData, "<authStatus>", "</authStatus>") != "0") {
      state.SkipWithError("the authorisation failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

size_t Collect(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// One POST with the connector's fields and an empty body; the status, or 0.
long Post(const std::string& url, bool withAnswer) {
  CURL* easy = curl_easy_init();
  curl_slist* fields = nullptr;
  for (const char* field : {"User-Agent: Skyloft", "Content-Type: text/xml; charset=utf-8",
                            "Connection: close", "Accept:", "Expect:"})
    fields = curl_slist_append(fields, field);
  if (withAnswer) fields = curl_slist_append(fields, kAnswer);
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, fields);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "POST");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
  long status = 0;
  if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(fields);
  curl_easy_cleanup(easy);
  return status;
}

// The store file of the direct path: the store's table, its own file.
std::string directStore;

sqlite3* Open() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(directStore.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  return db;
}

// One statement with text parameters; the first column of the first row.
std::string Run(sqlite3* db, const char* sql, std::initializer_list<std::string> parameters) {
  sqlite3_stmt* statement = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
    int index = 1;
    for (const std::string& parameter : parameters)
      sqlite3_bind_text(statement, index++, parameter.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return value;
}

void BM_SameWorkDirectly(benchmark::State& state) {
  const std::string url = server->signInURL();
  int item = 0;
  for (auto _ : state) {
    if (Post(url, false) != 401 || Post(url, true) != 200) {
      state.SkipWithError("the exchange failed");
      break;
    }
    sqlite3* db = Open();
    benchmark::DoNotOptimize(
        Run(db, "SELECT value FROM nmb_data WHERE domain = ? AND subDomain = ? AND key = ?",
            {"VORB", "ProxyCredentials", "ProxyUsername"}));
    sqlite3_close(db);

    db = Open();
    std::string record =
        Run(db, "SELECT value FROM nmb_data WHERE domain = ? AND subDomain = ? AND key = ?",
            {"VORB", "QLTSignIn", kUserGUID});
    Run(db, "DELETE FROM nmb_data WHERE domain = ? AND subDomain = ? AND key = ?",
        {"VORB", "QLTSignIn", kUserGUID});
    sqlite3_close(db);
    size_t separator = record.rfind("{|}");
    if (separator != std::string::npos) {
      std::string oldAccount = record.substr(separator + 3);
      secret_password_clear_sync(vorbtest::LibraryItemSchema(), nullptr, nullptr, "service",
                                 "Zorvan Safe Storage", "account", oldAccount.c_str(), nullptr);
    }

    const std::string account = "ITEM-" + std::to_string(++item);
    db = Open();
    Run(db, "INSERT OR REPLACE INTO nmb_data (domain, subDomain, key, value) VALUES (?, ?, ?, ?)",
        {"VORB", "QLTSignIn", kUserGUID, std::string(kUser) + "{|}" + account});
    sqlite3_close(db);
    secret_password_clear_sync(vorbtest::LibraryItemSchema(), nullptr, nullptr, "service",
                               "Zorvan Safe Storage", "account", account.c_str(), nullptr);
    if (!secret_password_store_sync(vorbtest::LibraryItemSchema(), SECRET_COLLECTION_DEFAULT,
                                    "Zorvan Safe Storage", kPassword, nullptr, nullptr, "service",
                                    "Zorvan Safe Storage", "account", account.c_str(), nullptr)) {
      state.SkipWithError("the keychain refused the item");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OpenAndCloseSession(benchmark::State& state) {
  for (auto _ : state) {
    std::string id = OpenSession();
    std::string closed =
        host->Process("CloseSession", "<zelArgs><sessionID>" + id + "</sessionID></zelArgs>").text;
    if (id.empty() || Between(closed, "<status>", "</status>") != "0") {
      state.SkipWithError("a session did not open and close");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_AuthorizeThroughProcessMessage)->UseRealTime();
BENCHMARK(BM_SameWorkDirectly)->UseRealTime();
BENCHMARK(BM_OpenAndCloseSession)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  // A machine serial below the isolated root, as a real machine has one: the
  // store's first key is then derived once, not tried again on every
  // reference.
  const std::string machine = std::string(std::getenv("VORB_ROOT_PREFIX")) + "/etc";
  mkdir(machine.c_str(), 0755);
  vorbtest::WriteFile(machine + "/machine-id", "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int status = 1;
  {
    vorbtest::KeyringSession keyring;
    server.emplace(vorbtest::MakeTempDir("nginx"), kUser, kPassword);
    vorbhost::TestHost testHost;
    if (!keyring.running()) {
      std::fprintf(stderr, "the private keyring did not start\n");
    } else if (!server->running()) {
      std::fprintf(stderr, "nginx did not start: %s\n", server->errorLog().c_str());
    } else if (!testHost.Load(QLTSIGNIN_LIBRARY_PATH) || testHost.Initialize() != 1) {
      std::fprintf(stderr, "the library did not load: %s\n", testHost.error().c_str());
    } else {
      host = &testHost;
      sessionID = OpenSession();
      directStore = vorbtest::MakeTempDir("direct") + "/nmb.db";
      sqlite3* db = Open();
      Run(db,
          "CREATE TABLE IF NOT EXISTS nmb_data ( domain varchar(25), subDomain varchar(25), key "
          "varchar(100), value TEXT, PRIMARY KEY (domain, subDomain, key) )",
          {});
      sqlite3_close(db);

      RateReporter reporter;
      RunBenchmarks(argc, argv, 5, reporter);
      std::printf("\n");
      PrintRatio(reporter,
                 {"processMessage/same work directly (sign-ins per second)",
                  "BM_AuthorizeThroughProcessMessage/real_time", "BM_SameWorkDirectly/real_time"});
      std::printf("OpenSession+CloseSession pairs per second: 1 thread %.0f, 4 threads %.0f\n",
                  reporter.rate("BM_OpenAndCloseSession/real_time/threads:1"),
                  reporter.rate("BM_OpenAndCloseSession/real_time/threads:4"));
      benchmark::Shutdown();
      host->Process("CloseSession", "<zelArgs><sessionID>" + sessionID + "</sessionID></zelArgs>");
      host->Finalize("bench");
      host = nullptr;
      status = 0;
    }
    server.reset();
  }
  vorbtest::CleanUpIsolation();
  return status;
}
