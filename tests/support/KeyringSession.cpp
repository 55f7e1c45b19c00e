/*
 * Runs a private D-Bus bus with, on request, a gnome-keyring daemon on it, and lets tests count,
 * read, plant and lock items and watch the calls made. The constructor starts the bus, publishes
 * its address in DBUS_SESSION_BUS_ADDRESS and then starts the daemon, which needs that address;
 * the destructor ends them in reverse. Requests go through a Client made on first use, so the
 * variable must be set by then. Recorder listens on a separate connection.
 */
#include "tests/support/KeyringSession.h"

#include <libsecret/secret.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/keychain/KeychainItemSchema.h"
#include "tests/support/KeychainItemSchema.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

namespace vorbtest {
namespace {

// The daemon's login password; it only ever unlocks the test's own keyring.
constexpr const char* kKeyringPassword = "vorb-keyring-session";

// g_object_unref complains about null, and failed calls leave null pointers behind.
void Unref(gpointer object) {
  if (object != nullptr) g_object_unref(object);
}

// The attributes of one pair (caller unrefs); the texts are not copied.
GHashTable* PairAttributes(const std::string& service, const std::string& account) {
  // No free functions are registered, so the table owns neither keys nor values. Both strings must
  // outlive it, and the casts only satisfy GLib's signature.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>(platform::keychain::kServiceAttribute),
                      const_cast<char*>(service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>(platform::keychain::kAccountAttribute),
                      const_cast<char*>(account.c_str()));
  return attributes;
}

// The open policy lets the daemon own its name and lets requests pass between connections. No
// service folder is listed, so the bus starts nothing by itself when a name has no owner.
std::string BusConfig(const std::string& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

}  // namespace

// A Secret Service client on the process's shared session-bus connection
// (the one the client library always uses), told not to end the process when
// the bus goes away.
struct KeyringSession::Client {
  GDBusConnection* bus = nullptr;
  SecretService* service = nullptr;

  ~Client() {
    Unref(service);
    Unref(bus);
  }

  bool Connect() {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (bus == nullptr) return false;
    // GLib turns exit-on-close on for shared bus connections; left on, stopping the bus could end
    // the test process too.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return true;
  }

  bool NameHasOwner(const char* name) {
    GError* error = nullptr;
    // The question goes to the bus, not to the named service, so it is answered even when that
    // service is absent or stopped. A failed call, or one that takes over 2000 ms, reads as no
    // owner.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        2000, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
  }

  bool OpenService() {
    if (service != nullptr) return true;
    GError* error = nullptr;
    // A failure leaves service null, so the next request tries again.
    service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                       nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return service != nullptr;
  }

  // The matching items (caller frees), or false.
  bool Search(GHashTable* attributes, SecretSearchFlags flags, GList** items) {
    if (!OpenService()) return false;
    GError* error = nullptr;
    *items = secret_service_search_sync(service, nullptr, attributes, flags, nullptr, &error);
    // Success is judged by the error, not by the list: a null list is also the normal answer when
    // nothing matches.
    if (error != nullptr) {
      g_error_free(error);
      return false;
    }
    return true;
  }

  // How many items match `attributes` (which it unrefs), or -1.
  int Count(GHashTable* attributes) {
    // Stays null when the search cannot start; the GLib list functions take null as an empty list.
    // The -1 keeps a failed search apart from a count of 0.
    GList* items = nullptr;
    bool found = Search(attributes, SECRET_SEARCH_ALL, &items);
    g_hash_table_unref(attributes);
    int count = found ? static_cast<int>(g_list_length(items)) : -1;
    g_list_free_full(items, g_object_unref);
    return count;
  }

  // The collection behind the "default" alias (caller unrefs), or null.
  SecretCollection* DefaultCollection() {
    if (!OpenService()) return nullptr;
    GError* error = nullptr;
    // Null without an error means that no collection stands behind the alias.
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return collection;
  }
};

// A monitor connection that keeps the member and path of every method call
// it sees that is not addressed to the bus itself. The filter runs on the
// connection's worker thread; the record it fills lives until GLib lets it go.
struct KeyringSession::Recorder {
  struct Record {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> calls;
  };

  GDBusConnection* monitor = nullptr;
  guint filter = 0;
  Record* record = nullptr;
  int markers = 0;

  // The record is not deleted here, because the filter's free function does that once GLib drops
  // the filter. A null monitor means that Start never got as far as making one.
  ~Recorder() {
    if (monitor == nullptr) return;
    if (filter != 0) g_dbus_connection_remove_filter(monitor, filter);
    g_dbus_connection_close_sync(monitor, nullptr, nullptr);
    g_object_unref(monitor);
  }

  static GDBusMessage* Filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                              gpointer data) {
    // Filters see outgoing messages as well, and these must be passed on or the BecomeMonitor
    // request itself would never leave. Replies pass for the same reason: Start waits for one.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
      return message;
    // Calls to the bus, such as the NameHasOwner polls, would only clutter the record. g_strcmp0
    // also copes with a message that has no destination.
    if (g_strcmp0(g_dbus_message_get_destination(message), "org.freedesktop.DBus") != 0) {
      auto* record = static_cast<Record*>(data);
      std::lock_guard<std::mutex> guard(record->mutex);
      record->calls.emplace_back(
          g_dbus_message_get_member(message) ? g_dbus_message_get_member(message) : "",
          g_dbus_message_get_path(message) ? g_dbus_message_get_path(message) : "");
    }
    // A monitor answers nothing: the copy goes no further.
    g_object_unref(message);
    return nullptr;
  }

  bool Start(const std::string& address) {
    GError* error = nullptr;
    // A connection that has become a monitor may no longer send messages, so the shared one cannot
    // serve. The bus flag makes GLib say Hello, which the bus demands before any other call.
    monitor = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (monitor == nullptr) return false;
    g_dbus_connection_set_exit_on_close(monitor, FALSE);
    record = new Record();
    // The filter goes in before BecomeMonitor, so no copied call can arrive unseen. From here on
    // GLib owns the record.
    filter = g_dbus_connection_add_filter(monitor, &Recorder::Filter, record,
                                          [](gpointer data) { delete static_cast<Record*>(data); });
    const gchar* rules[] = {"type='method_call'", nullptr};
    error = nullptr;
    // The rule limits the copies to method calls. On failure the caller drops the Recorder, whose
    // destructor closes the connection.
    GVariant* reply = g_dbus_connection_call_sync(
        monitor, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor", g_variant_new("(^asu)", rules, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  // Pings the Secret Service at a path of its own and waits until the copy
  // of that ping is recorded; the calls before it, taken from the record.
  std::vector<std::string> Take(GDBusConnection* bus) {
    // The counter gives each ping a new path, so a marker left over from an earlier Take is not
    // mistaken for this one.
    const std::string marker = "/vorb/keyring/marker/" + std::to_string(++markers);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", marker.c_str(), "org.freedesktop.DBus.Peer", "Ping",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (reply != nullptr) g_variant_unref(reply);
    std::vector<std::string> taken;
    // The ping's reply and its copy travel on different connections, so the copy may come later
    // and has to be polled for. With the record SearchItems, GetSecrets, Ping and the marker at i
    // = 2, the first two names are taken and three entries erased; later calls stay for the next
    // Take. If the marker never shows up, the result is empty and the record is kept.
    WaitFor([&] {
      std::lock_guard<std::mutex> guard(record->mutex);
      for (size_t i = 0; i < record->calls.size(); ++i) {
        if (record->calls[i].second != marker) continue;
        for (size_t j = 0; j < i; ++j) taken.push_back(record->calls[j].first);
        record->calls.erase(record->calls.begin(),
                            record->calls.begin() + static_cast<long>(i) + 1);
        return true;
      }
      return false;
    });
    return taken;
  }
};

KeyringSession::KeyringSession(const Options& options) {
  folder_ = MakeTempDir("keyring");
  keyringHome_ = folder_ + "/home";
  // Read before StartBus overwrites the variable. If it was unset, previousAddress_ stays empty
  // and the destructor unsets it again.
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress_ = previous;
  // A failed start does not throw; it shows in running_. Without a keyring the bus alone is
  // enough.
  running_ = StartBus() && (!options.withKeyring || StartKeyring());
}

KeyringSession::~KeyringSession() {
  // Both hold connections to the bus, so they go while it still runs.
  recorder_.reset();
  client_.reset();
  if (keyring_) {
    // A stopped process does not act on SIGTERM until it is continued, so the wait below would run
    // out.
    if (paused_) keyring_->Kill(SIGCONT);
    keyring_->Kill(SIGTERM);
    keyring_->Wait(std::chrono::seconds(5));
    keyring_.reset();
  }
  if (bus_) {
    bus_->Kill(SIGTERM);
    bus_->Wait(std::chrono::seconds(5));
    bus_.reset();
  }
  if (previousAddress_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

bool KeyringSession::StartBus() {
  std::string config = folder_ + "/bus.conf";
  WriteFile(config, BusConfig(folder_ + "/bus"));
  Subprocess::Options options;
  options.stderrPath = folder_ + "/bus.log";
  // With --nofork the daemon stays the direct child that bus_ can signal. It prints its address on
  // standard output, which is read below.
  bus_ = std::make_unique<Subprocess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                               "--nopidfile", "--print-address=1"},
      options);
  if (!bus_->started()) return false;
  std::optional<std::string> address = bus_->ReadLine(std::chrono::seconds(10));
  if (!address || address->empty()) return false;
  address_ = *address;
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  return true;
}

bool KeyringSession::StartKeyring() {
  // mkdir makes one level at a time, so parents come first; the empty entry is the home folder
  // itself.
  for (const char* sub : {"", "/.local", "/.local/share", "/.config", "/.cache", "/run"})
    mkdir((keyringHome_ + sub).c_str(), 0700);
  Subprocess::Options options;
  options.stderrPath = folder_ + "/keyring.log";
  options.stdoutPath = folder_ + "/keyring.out";
  // env -i drops the inherited environment, so the daemon sees only the variables listed here and
  // keeps its files under the test's folder. --foreground keeps it a direct child.
  keyring_ = std::make_unique<Subprocess>(
      std::vector<std::string>{
          "/usr/bin/env", "-i", "HOME=" + keyringHome_,
          "XDG_DATA_HOME=" + keyringHome_ + "/.local/share",
          "XDG_CONFIG_HOME=" + keyringHome_ + "/.config",
          "XDG_CACHE_HOME=" + keyringHome_ + "/.cache", "XDG_RUNTIME_DIR=" + keyringHome_ + "/run",
          "DBUS_SESSION_BUS_ADDRESS=" + address_, "PATH=/usr/bin:/bin", "LC_ALL=C",
          "/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
      options);
  if (!keyring_->started()) return false;
  // With --unlock the daemon reads the password up to the end of its input, so the input has to be
  // closed as well.
  keyring_->Send(kKeyringPassword);
  keyring_->CloseInput();
  Client* asking = client();
  if (asking == nullptr) return false;
  // A started process is not yet on the bus. The name is polled for up to 20 seconds, and only
  // then is the service opened.
  return WaitFor([&] { return asking->NameHasOwner("org.freedesktop.secrets"); },
                 std::chrono::seconds(20)) &&
         asking->OpenService();
}

KeyringSession::Client* KeyringSession::client() {
  // A client is kept only once connected, so a failed attempt is repeated on the next request.
  if (!client_) {
    auto made = std::make_unique<Client>();
    if (!made->Connect()) return nullptr;
    client_ = std::move(made);
  }
  return client_.get();
}

int KeyringSession::CountItems() {
  Client* asking = client();
  // An empty table sets no condition, so every item matches.
  return asking == nullptr ? -1 : asking->Count(g_hash_table_new(g_str_hash, g_str_equal));
}

int KeyringSession::CountItems(const std::string& service, const std::string& account) {
  Client* asking = client();
  return asking == nullptr ? -1 : asking->Count(PairAttributes(service, account));
}

std::optional<std::string> KeyringSession::ReadSecret(const std::string& service,
                                                      const std::string& account) {
  Client* asking = client();
  if (asking == nullptr) return std::nullopt;
  GHashTable* attributes = PairAttributes(service, account);
  GList* items = nullptr;
  // Unlocking is not asked for, so a locked item can be found and still yield no secret. The
  // result is then empty, just as for no match or a failed search.
  bool found = asking->Search(
      attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
      &items);
  g_hash_table_unref(attributes);
  std::optional<std::string> secret;
  if (found && items != nullptr) {
    if (SecretValue* value = secret_item_get_secret(SECRET_ITEM(items->data))) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      // The explicit length keeps zero bytes inside a secret; a plain C string would end at the
      // first.
      secret = std::string(bytes, length);
      secret_value_unref(value);
    }
  }
  g_list_free_full(items, g_object_unref);
  return secret;
}

bool KeyringSession::PlantItem(const std::string& service, const std::string& account,
                               const std::string& secret) {
  Client* asking = client();
  SecretCollection* collection = asking == nullptr ? nullptr : asking->DefaultCollection();
  if (collection == nullptr) return false;
  GHashTable* attributes = PairAttributes(service, account);
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                        "application/octet-stream");
  GError* error = nullptr;
  // Without the replace flag an existing item of the same pair is not overwritten, so a test can
  // plant beside it.
  SecretItem* item = secret_item_create_sync(collection, LibraryItemSchema(), attributes, "planted",
                                             value, SECRET_ITEM_CREATE_NONE, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  g_object_unref(collection);
  Unref(item);
  // The reference is already given back; the pointer is only compared with null.
  return item != nullptr;
}

bool KeyringSession::LockCollection() {
  Client* asking = client();
  SecretCollection* collection = asking == nullptr ? nullptr : asking->DefaultCollection();
  if (collection == nullptr) return false;
  // A list of one node on the stack, which must not be freed with the GLib list functions.
  GList objects{};
  objects.data = collection;
  GError* error = nullptr;
  gint locked = secret_service_lock_sync(asking->service, &objects, nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  g_object_unref(collection);
  // The call returns how many objects were locked, and one was asked for.
  return locked == 1;
}

bool KeyringSession::RecordServiceCalls() {
  // The member is replaced only after a successful start, so a failed attempt leaves an earlier
  // recorder working.
  auto made = std::make_unique<Recorder>();
  if (!made->Start(address_)) return false;
  recorder_ = std::move(made);
  return true;
}

std::vector<std::string> KeyringSession::TakeServiceCalls() {
  Client* asking = client();
  // An empty list also comes back when nothing is being recorded.
  if (!recorder_ || asking == nullptr) return {};
  return recorder_->Take(asking->bus);
}

std::optional<std::vector<std::string>> KeyringSession::SecretTool(
    const std::vector<std::string>& arguments, const std::optional<std::string>& inputLine) {
  // The bus is named to the tool itself, so it never reaches another one.
  std::vector<std::string> argv{"/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=" + address_,
                                "/usr/bin/secret-tool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Subprocess::Options options;
  options.stderrPath = "/dev/null";
  Subprocess tool(argv, options);
  if (!tool.started()) return std::nullopt;
  if (inputLine) tool.Send(*inputLine);
  // Closed even when no line was sent, so a tool that reads its input sees the end instead of
  // waiting.
  tool.CloseInput();
  std::vector<std::string> lines;
  while (std::optional<std::string> line = tool.ReadLine(std::chrono::seconds(20)))
    lines.push_back(*line);
  // Any status but 0 gives nullopt, so an empty list means that the tool succeeded and printed
  // nothing.
  if (tool.Wait(std::chrono::seconds(20)) != 0) return std::nullopt;
  return lines;
}

void KeyringSession::PauseDaemon() {
  // A stopped daemon keeps its connection and its bus name but answers nothing, so callers meet a
  // silent service, not a missing one.
  if (keyring_ && !paused_) {
    keyring_->Kill(SIGSTOP);
    paused_ = true;
  }
}

void KeyringSession::ResumeDaemon() {
  if (keyring_ && paused_) {
    keyring_->Kill(SIGCONT);
    paused_ = false;
  }
}

void KeyringSession::StopDaemon() {
  if (!keyring_) return;
  // Continued first, so that it can act on SIGTERM.
  ResumeDaemon();
  keyring_->Kill(SIGTERM);
  keyring_->Wait(std::chrono::seconds(5));
  keyring_.reset();
  // The old client's service object belongs to the daemon that has just ended, so the polling
  // below uses a new client.
  if (client_) client_.reset();
  // Wait until the bus has seen the name go, so the next request finds nobody.
  if (Client* asking = client())
    WaitFor([&] { return !asking->NameHasOwner("org.freedesktop.secrets"); },
            std::chrono::seconds(10));
  // Dropped again, so the next request opens the service afresh.
  client_.reset();
}

}  // namespace vorbtest
