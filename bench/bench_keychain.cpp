// Operations per second of the keychain against libsecret used directly, with
// passwords of 16 B and 4 KiB, on a private gnome-keyring-daemon in a private
// D-Bus session (tests/support/KeyringSession.h) below a temporary folder:
//   A  the keychain strings of KeyfoldOSUtilities: set (the old item removed,
//      the duplicate check, the add), get and delete
//   B  libsecret's password functions on the same schema, asking the Secret
//      Service for the same things: set = clear, search, store; get =
//      lookup; delete = clear
// A delete is timed after an item was made outside the timing. Prints the
// rates and A/B per operation and size (medians of interleaved repetitions);
// the goal is at least 0.8 each.
#include <benchmark/benchmark.h>
#include <libsecret/secret.h>

#include <cstdio>
#include <string>

#include "applet/osutil/KeyfoldOSUtilities.h"
#include "bench/RateReporter.h"
#include "platform/keychain/KeychainItemSchema.h"
#include "tests/support/KeychainItemSchema.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/TestEnv.h"

namespace {

const char kService[] = "Zorvan Safe Storage";
const char kAccount[] = "1C6B0E5F-2A3B-4C5D-8E9F-0A1B2C3D4E5F";

using platform::keychain::kAccountAttribute;
using platform::keychain::kServiceAttribute;
using vorbtest::LibraryItemSchema;

std::string Password(int64_t size) { return std::string(static_cast<size_t>(size), 'p'); }

bool PlainStore(const std::string& password) {
  SecretValue* value = secret_value_new(password.data(), static_cast<gssize>(password.size()),
                                        "application/octet-stream");
  GError* error = nullptr;
  gboolean stored = secret_password_store_binary_sync(
      LibraryItemSchema(), SECRET_COLLECTION_DEFAULT, kService, value, nullptr, &error,
      kServiceAttribute, kService, kAccountAttribute, kAccount, nullptr);
  if (error != nullptr) g_error_free(error);
  secret_value_unref(value);
  return stored != FALSE;
}

bool PlainClear() {
  GError* error = nullptr;
  gboolean cleared =
      secret_password_clear_sync(LibraryItemSchema(), nullptr, &error, kServiceAttribute, kService,
                                 kAccountAttribute, kAccount, nullptr);
  if (error != nullptr) g_error_free(error);
  return cleared != FALSE;
}

bool PlainExists() {
  GError* error = nullptr;
  GList* found = secret_password_search_sync(LibraryItemSchema(), SECRET_SEARCH_ALL, nullptr,
                                             &error, kServiceAttribute, kService, kAccountAttribute,
                                             kAccount, nullptr);
  if (error != nullptr) g_error_free(error);
  bool exists = found != nullptr;
  g_list_free_full(found, g_object_unref);
  return exists;
}

void A_Set(benchmark::State& state) {
  const std::string password = Password(state.range(0));
  for (auto _ : state) {
    if (!KeyfoldOSUtilities::utilSaveProtectedStringInOSCred(password, kAccount, kService))
      state.SkipWithError("set");
  }
  state.SetItemsProcessed(state.iterations());
}

void B_Set(benchmark::State& state) {
  const std::string password = Password(state.range(0));
  for (auto _ : state) {
    PlainClear();
    if (PlainExists() || !PlainStore(password)) state.SkipWithError("set");
  }
  state.SetItemsProcessed(state.iterations());
}

void A_Get(benchmark::State& state) {
  const std::string password = Password(state.range(0));
  PlainClear();
  PlainStore(password);
  for (auto _ : state) {
    std::string out;
    if (!KeyfoldOSUtilities::utilGetProtectedStringInOSCred(out, kAccount, kService) ||
        out.size() != password.size())
      state.SkipWithError("get");
  }
  state.SetItemsProcessed(state.iterations());
}

void B_Get(benchmark::State& state) {
  const std::string password = Password(state.range(0));
  PlainClear();
  PlainStore(password);
  for (auto _ : state) {
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(LibraryItemSchema(), nullptr, &error, kServiceAttribute,
                                           kService, kAccountAttribute, kAccount, nullptr);
    if (error != nullptr) g_error_free(error);
    gsize length = 0;
    if (value == nullptr || (secret_value_get(value, &length), length != password.size()))
      state.SkipWithError("get");
    if (value != nullptr) secret_value_unref(value);
  }
  state.SetItemsProcessed(state.iterations());
}

void A_Delete(benchmark::State& state) {
  const std::string password = Password(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PlainStore(password);
    state.ResumeTiming();
    if (!KeyfoldOSUtilities::utilRemoveProtectedStringInOSCred(kAccount, kService))
      state.SkipWithError("delete");
  }
  state.SetItemsProcessed(state.iterations());
}

void B_Delete(benchmark::State& state) {
  const std::string password = Password(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PlainStore(password);
    state.ResumeTiming();
    if (!PlainClear()) state.SkipWithError("delete");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(A_Set)->Arg(16)->Arg(4096)->MinTime(0.5)->UseRealTime();
BENCHMARK(B_Set)->Arg(16)->Arg(4096)->MinTime(0.5)->UseRealTime();
BENCHMARK(A_Get)->Arg(16)->Arg(4096)->MinTime(0.5)->UseRealTime();
BENCHMARK(B_Get)->Arg(16)->Arg(4096)->MinTime(0.5)->UseRealTime();
BENCHMARK(A_Delete)->Arg(16)->Arg(4096)->MinTime(0.5)->UseRealTime();
BENCHMARK(B_Delete)->Arg(16)->Arg(4096)->MinTime(0.5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  int status = 0;
  {
    vorbtest::KeyringSession keyring;
    if (!keyring.running()) {
      std::fprintf(stderr, "no private keyring could be started\n");
      status = 1;
    } else {
      // The baseline talks over the shared session-bus connection too; the
      // end of the private bus must not end this program.
      GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      if (bus != nullptr) g_dbus_connection_set_exit_on_close(bus, FALSE);
      RateReporter reporter;
      RunBenchmarks(argc, argv, 5, reporter);
      std::printf(
          "\nKeychain operations per second, A = KeyfoldOSUtilities, B = plain libsecret (goal A/B "
          ">= 0.8)\n");
      for (const char* op : {"Set", "Get", "Delete"}) {
        for (const char* size : {"16", "4096"}) {
          double a =
              reporter.rate(std::string("A_") + op + "/" + size + "/min_time:0.500/real_time");
          double b =
              reporter.rate(std::string("B_") + op + "/" + size + "/min_time:0.500/real_time");
          std::printf("  %-6s %5s B: A %9.0f/s  B %9.0f/s  A/B %.2f\n", op, size, a, b,
                      b > 0 ? a / b : 0.0);
        }
      }
      PlainClear();
      if (bus != nullptr) g_object_unref(bus);
    }
  }
  vorbtest::CleanUpIsolation();
  return status;
}
