#include "platform/keychain/SecretServiceKeychain.h"

#include <dlfcn.h>
// The item operations by object path (no proxy object per item) are the
// library's "subject to change" part; they have been kept since 0.7.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/keychain/KeychainItemSchema.h"
#include "platform/keychain/KeychainLock.h"
#include "platform/keychain/KeychainStatus.h"
#include "platform/settings/Settings.h"

namespace platform {
namespace {

constexpr long kDefaultTimeoutMs = 10000;
constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr long kLongestTimeoutMs = 600000;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct PathsFree {
  void operator()(gchar** paths) const { g_strfreev(paths); }
};
using PathsPtr = std::unique_ptr<gchar*, PathsFree>;

struct TextFree {
  void operator()(gchar* text) const { g_free(text); }
};
using TextPtr = std::unique_ptr<gchar, TextFree>;

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

bool NoPaths(const PathsPtr& paths) { return !paths || paths.get()[0] == nullptr; }

struct ContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

long TimeoutMs() {
  std::string text = SettingOr(settings::kKeychainTimeoutMs);
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value <= 0) return kDefaultTimeoutMs;
  return value > kLongestTimeoutMs ? kLongestTimeoutMs : value;
}

// The session bus's address, or "" when there is none to talk to. An unset
// address is never autolaunched: that would start a bus of our own.
std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return "";
  std::string path = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return "";
  gchar* escaped = g_dbus_address_escape_value(path.c_str());
  std::string result = std::string("unix:path=") + escaped;
  g_free(escaped);
  return result;
}

// Keeps the client library loaded once it has been used: it registers types
// with the type system, which stays loaded and cannot forget them, so
// unloading it under a host that unloads this library would leave those types
// pointing at nothing.
void PinClientLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&secret_service_search), &info) == 0 ||
        info.dli_fname == nullptr)
      return;
    if (void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
      dlclose(handle);
  });
}

// One operation's deadline: while it lives the keychain's context is this
// thread's default, and every asynchronous step started with its cancellable
// is cancelled when the deadline passes.
class Deadline {
 public:
  Deadline(GMainContext* context, long timeoutMs)
      : context_(context),
        cancellable_(g_cancellable_new()),
        timer_(g_timeout_source_new(static_cast<guint>(timeoutMs))),
        until_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {
    g_main_context_push_thread_default(context_);
    g_source_set_callback(timer_, &Deadline::Expire, this, nullptr);
    g_source_attach(timer_, context_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    g_main_context_pop_thread_default(context_);
  }

  GCancellable* cancellable() const { return cancellable_.get(); }
  std::chrono::steady_clock::time_point until() const { return until_; }
  // Whether the deadline has passed (also while no step was waiting).
  bool expired() const { return expired_ || std::chrono::steady_clock::now() >= until_; }

  // Starts one asynchronous step with `start(callback, data)` and runs the
  // context until the step completes (a cancelled step completes too).
  template <typename Start>
  ObjectPtr<GAsyncResult> Await(Start start) {
    GAsyncResult* result = nullptr;
    start(&Deadline::Ready, &result);
    while (result == nullptr) g_main_context_iteration(context_, TRUE);
    return ObjectPtr<GAsyncResult>(result);
  }

 private:
  static void Ready(GObject*, GAsyncResult* result, gpointer data) {
    *static_cast<GAsyncResult**>(data) = G_ASYNC_RESULT(g_object_ref(result));
  }
  static gboolean Expire(gpointer data) {
    auto* self = static_cast<Deadline*>(data);
    self->expired_ = true;
    g_cancellable_cancel(self->cancellable_.get());
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  ObjectPtr<GCancellable> cancellable_;
  GSource* timer_;
  std::chrono::steady_clock::time_point until_;
  bool expired_ = false;
};

int StatusOf(const GError* error, const Deadline& deadline) {
  if (deadline.expired() || error == nullptr) return keychain::kNotAvailable;
  if (error->domain == SECRET_ERROR) {
    if (error->code == SECRET_ERROR_IS_LOCKED) return keychain::kLockedOrDenied;
    if (error->code == SECRET_ERROR_NO_SUCH_OBJECT) return keychain::kItemNotFound;
  }
  // An item that another process removed meanwhile.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT))
    return keychain::kItemNotFound;
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED))
    return keychain::kLockedOrDenied;
  return keychain::kNotAvailable;
}

AttributesPtr ItemAttributes(const std::string& service, const std::string& account) {
  // The texts are not copied: the table lives only while the caller's strings do.
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>(keychain::kServiceAttribute),
                      const_cast<char*>(service.c_str()));
  g_hash_table_insert(table, const_cast<char*>(keychain::kAccountAttribute),
                      const_cast<char*>(account.c_str()));
  return AttributesPtr(table);
}

}  // namespace

struct SecretServiceKeychain::State {
  std::mutex mutex;
  std::unique_ptr<GMainContext, ContextUnref> context{g_main_context_new()};
  ObjectPtr<SecretService> service;
  // The object path behind the "default" alias, as last read for `service`,
  // and whether that collection was unlocked when last asked. A change of
  // its Locked property (its PropertiesChanged signal, handled whenever the
  // context runs) forgets the latter; a failed operation forgets both.
  std::string defaultCollection;
  bool collectionUnlocked = false;
  // The subscription to that signal on `watchedBus`, or 0.
  guint collectionWatch = 0;
  ObjectPtr<GDBusConnection> watchedBus;

  void ForgetCollection() {
    if (collectionWatch != 0)
      g_dbus_connection_signal_unsubscribe(watchedBus.get(), collectionWatch);
    collectionWatch = 0;
    watchedBus.reset();
    defaultCollection.clear();
    collectionUnlocked = false;
  }

  void Forget() {
    ForgetCollection();
    service.reset();
  }

  // Handles what the service has sent meanwhile (its signals), without waiting.
  void DrainSignals() {
    while (g_main_context_iteration(context.get(), FALSE)) {
    }
  }

  static void CollectionChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    VariantPtr changed(g_variant_get_child_value(parameters, 1));
    VariantPtr invalidated(g_variant_get_child_value(parameters, 2));
    VariantPtr locked(g_variant_lookup_value(changed.get(), "Locked", nullptr));
    bool named = locked != nullptr;
    GVariantIter names;
    const gchar* name = nullptr;
    g_variant_iter_init(&names, invalidated.get());
    while (!named && g_variant_iter_next(&names, "&s", &name))
      named = g_strcmp0(name, "Locked") == 0;
    if (named) static_cast<State*>(data)->collectionUnlocked = false;
  }

  // Follows the Locked property of the collection at `defaultCollection`.
  void WatchCollection() {
    watchedBus.reset(
        G_DBUS_CONNECTION(g_object_ref(g_dbus_proxy_get_connection(G_DBUS_PROXY(service.get())))));
    collectionWatch = g_dbus_connection_signal_subscribe(
        watchedBus.get(), kServiceName, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        defaultCollection.c_str(), "org.freedesktop.Secret.Collection", G_DBUS_SIGNAL_FLAGS_NONE,
        &State::CollectionChanged, this, nullptr);
  }

  // The default collection's path (read once per session, again when it has
  // gone) into `path` and whether it is locked (asked again only when its
  // Locked property may have changed); kSuccess or the status that ends the
  // operation (kNotAvailable when there is no default collection).
  int DefaultCollection(Deadline& deadline, std::string& path, bool& isLocked) {
    DrainSignals();
    if (!defaultCollection.empty() && collectionUnlocked) {
      path = defaultCollection;
      isLocked = false;
      return keychain::kSuccess;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      bool cached = !defaultCollection.empty();
      if (!cached) {
        auto found = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
          secret_service_read_alias_dbus_path(service.get(), SECRET_COLLECTION_DEFAULT,
                                              deadline.cancellable(), ready, data);
        });
        GError* raw = nullptr;
        TextPtr read(secret_service_read_alias_dbus_path_finish(service.get(), found.get(), &raw));
        ErrorPtr error(raw);
        if (error) return StatusOf(error.get(), deadline);
        if (!read) return keychain::kNotAvailable;
        defaultCollection = read.get();
        // Before the property is read, so no change after the read is missed.
        WatchCollection();
      }
      int status = CollectionLocked(deadline, defaultCollection.c_str(), isLocked);
      if (status == keychain::kSuccess) {
        path = defaultCollection;
        collectionUnlocked = !isLocked;
        return status;
      }
      ForgetCollection();
      // A collection that went since the alias was read: read it again.
      if (!(cached && status == keychain::kItemNotFound))
        return status == keychain::kItemNotFound ? keychain::kNotAvailable : status;
    }
    return keychain::kNotAvailable;
  }

  // One call to the bus itself; its reply, or null.
  GVariant* AskBus(Deadline& deadline, GDBusConnection* bus, const char* method,
                   GVariant* arguments, const GVariantType* replyType) {
    auto answered = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
      g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", method, arguments, replyType,
                             G_DBUS_CALL_FLAGS_NONE, -1, deadline.cancellable(), ready, data);
    });
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(bus, answered.get(), &raw);
    ErrorPtr error(raw);
    return reply;
  }

  // Whether something serves the Secret Service on the bus, or the bus can
  // start it.
  bool Served(Deadline& deadline, GDBusConnection* bus) {
    GVariant* owned = AskBus(deadline, bus, "NameHasOwner", g_variant_new("(s)", kServiceName),
                             G_VARIANT_TYPE("(b)"));
    if (owned == nullptr) return false;
    gboolean hasOwner = FALSE;
    g_variant_get(owned, "(b)", &hasOwner);
    g_variant_unref(owned);
    if (hasOwner) return true;
    GVariant* names =
        AskBus(deadline, bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
    if (names == nullptr) return false;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    bool activatable = false;
    g_variant_get(names, "(as)", &iter);
    while (!activatable && g_variant_iter_next(iter, "&s", &name))
      activatable = g_strcmp0(name, kServiceName) == 0;
    g_variant_iter_free(iter);
    g_variant_unref(names);
    return activatable;
  }

  // Connects to the Secret Service unless the connection is still good;
  // kSuccess or the status that ends the operation.
  int Open(Deadline& deadline) {
    if (SessionBusAddress().empty()) {
      Forget();
      return keychain::kNotAvailable;
    }
    if (service &&
        !g_dbus_connection_is_closed(g_dbus_proxy_get_connection(G_DBUS_PROXY(service.get()))))
      return keychain::kSuccess;
    Forget();
    PinClientLibrary();
    // The client library talks over the process's shared session-bus
    // connection. A bus that goes away must end that connection, never the
    // host process, so it is made (or found) first and told so.
    auto connected = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
      g_bus_get(G_BUS_TYPE_SESSION, deadline.cancellable(), ready, data);
    });
    GError* raw = nullptr;
    ObjectPtr<GDBusConnection> bus(g_bus_get_finish(connected.get(), &raw));
    ErrorPtr error(raw);
    if (!bus) return StatusOf(error.get(), deadline);
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    if (!Served(deadline, bus.get())) return keychain::kNotAvailable;
    auto opened = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
      secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                          deadline.cancellable(), ready, data);
    });
    raw = nullptr;
    service.reset(secret_service_open_finish(opened.get(), &raw));
    error.reset(raw);
    if (!service) return StatusOf(error.get(), deadline);
    return keychain::kSuccess;
  }

  // The object paths of the pair's items, unlocked and locked; kSuccess or
  // the status that ends the operation.
  int Search(Deadline& deadline, const std::string& itemService, const std::string& account,
             PathsPtr& unlocked, PathsPtr& locked) {
    AttributesPtr attributes = ItemAttributes(itemService, account);
    // No schema: an item is named by the pair alone, whichever program made it.
    auto searched = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
      secret_service_search_for_dbus_paths(service.get(), nullptr, attributes.get(),
                                           deadline.cancellable(), ready, data);
    });
    GError* raw = nullptr;
    gchar** unlockedPaths = nullptr;
    gchar** lockedPaths = nullptr;
    gboolean done = secret_service_search_for_dbus_paths_finish(service.get(), searched.get(),
                                                                &unlockedPaths, &lockedPaths, &raw);
    unlocked.reset(unlockedPaths);
    locked.reset(lockedPaths);
    ErrorPtr error(raw);
    if (!done) return StatusOf(error.get(), deadline);
    return keychain::kSuccess;
  }

  // Whether the collection at `path` is locked; kSuccess or the status that
  // ends the operation.
  int CollectionLocked(Deadline& deadline, const gchar* path, bool& isLocked) {
    GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(service.get()));
    auto answered = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
      g_dbus_connection_call(bus, kServiceName, path, "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                             G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
                             deadline.cancellable(), ready, data);
    });
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_finish(bus, answered.get(), &raw));
    ErrorPtr error(raw);
    if (!reply) return StatusOf(error.get(), deadline);
    GVariant* inner = nullptr;
    g_variant_get(reply.get(), "(v)", &inner);
    VariantPtr value(inner);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) return keychain::kNotAvailable;
    isLocked = g_variant_get_boolean(value.get()) != FALSE;
    return keychain::kSuccess;
  }

  // Runs `body` under the deadline with an open service. A failure to reach
  // the service drops the session (a restarted service knows it no more), so
  // the next operation opens a new one; a service that only answered too late
  // keeps it, for when it answers again.
  template <typename Body>
  int Run(Body body) {
    std::lock_guard<std::mutex> guard(mutex);
    Deadline deadline(context.get(), TimeoutMs());
    // Signals that came since the last operation count before this one.
    DrainSignals();
    int status = Open(deadline);
    if (status == keychain::kSuccess) status = body(deadline);
    if (status != keychain::kSuccess && status != keychain::kDuplicateItem &&
        status != keychain::kItemNotFound)
      ForgetCollection();
    if (status == keychain::kNotAvailable && !deadline.expired()) Forget();
    // Signals of the service that arrived meanwhile are handled now, so none
    // waits in the context between operations.
    DrainSignals();
    return status;
  }
};

SecretServiceKeychain::SecretServiceKeychain() : state_(std::make_unique<State>()) {}

SecretServiceKeychain::~SecretServiceKeychain() {
  state_->Forget();
  // What the service sent after the last operation goes with it.
  state_->DrainSignals();
}

SecretServiceKeychain& SecretServiceKeychain::Instance() {
  static SecretServiceKeychain instance;
  return instance;
}

int SecretServiceKeychain::AddItem(const std::string& service, const std::string& account,
                                   const std::string& secret) {
  return state_->Run([&](Deadline& deadline) {
    // From the search to the create no other process adds: of the adds of
    // one pair that meet, one creates its item and the others find it.
    KeychainLock held(deadline.until());
    if (!held.held()) return keychain::kNotAvailable;
    PathsPtr unlocked;
    PathsPtr locked;
    int status = state_->Search(deadline, service, account, unlocked, locked);
    if (status != keychain::kSuccess) return status;
    if (!NoPaths(unlocked)) return keychain::kDuplicateItem;
    // Only locked matches: whether one is this pair's item cannot be told
    // without unlocking.
    if (!NoPaths(locked)) return keychain::kLockedOrDenied;
    std::string collection;
    bool isLocked = true;
    status = state_->DefaultCollection(deadline, collection, isLocked);
    if (status != keychain::kSuccess) return status;
    if (isLocked) return keychain::kLockedOrDenied;

    GVariantBuilder names;
    g_variant_builder_init(&names, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&names, "{ss}", keychain::kServiceAttribute, service.c_str());
    g_variant_builder_add(&names, "{ss}", keychain::kAccountAttribute, account.c_str());
    g_variant_builder_add(&names, "{ss}", "xdg:schema", keychain::kSchemaName);
    AttributesPtr properties(g_hash_table_new_full(
        g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                        g_variant_ref_sink(g_variant_new_string(service.c_str())));
    g_hash_table_insert(properties.get(),
                        const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                        g_variant_ref_sink(g_variant_builder_end(&names)));
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                    "application/octet-stream"));
    auto created = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
      secret_service_create_item_dbus_path(state_->service.get(), collection.c_str(),
                                           properties.get(), value.get(), SECRET_ITEM_CREATE_NONE,
                                           deadline.cancellable(), ready, data);
    });
    GError* raw = nullptr;
    TextPtr item(
        secret_service_create_item_dbus_path_finish(state_->service.get(), created.get(), &raw));
    ErrorPtr error(raw);
    if (!item) {
      // A collection that went meanwhile is no place to keep the item.
      status = StatusOf(error.get(), deadline);
      return status == keychain::kItemNotFound ? keychain::kNotAvailable : status;
    }
    return keychain::kSuccess;
  });
}

int SecretServiceKeychain::CopyItem(const std::string& service, const std::string& account,
                                    std::string& secret) {
  return state_->Run([&](Deadline& deadline) {
    PathsPtr unlocked;
    PathsPtr locked;
    int status = state_->Search(deadline, service, account, unlocked, locked);
    if (status != keychain::kSuccess) return status;
    if (NoPaths(unlocked))
      return NoPaths(locked) ? keychain::kItemNotFound : keychain::kLockedOrDenied;
    const gchar* path = unlocked.get()[0];
    auto loaded = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
      secret_service_get_secret_for_dbus_path(state_->service.get(), path, deadline.cancellable(),
                                              ready, data);
    });
    GError* raw = nullptr;
    ValuePtr value(
        secret_service_get_secret_for_dbus_path_finish(state_->service.get(), loaded.get(), &raw));
    ErrorPtr error(raw);
    if (error) return StatusOf(error.get(), deadline);
    // An item removed between the search and the read.
    if (!value) return keychain::kItemNotFound;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    secret.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    return keychain::kSuccess;
  });
}

int SecretServiceKeychain::DeleteItems(const std::string& service, const std::string& account) {
  return state_->Run([&](Deadline& deadline) {
    PathsPtr unlocked;
    PathsPtr locked;
    int status = state_->Search(deadline, service, account, unlocked, locked);
    if (status != keychain::kSuccess) return status;
    // All or nothing: a locked match keeps every match where it is.
    if (!NoPaths(locked)) return keychain::kLockedOrDenied;
    if (NoPaths(unlocked)) return keychain::kItemNotFound;
    for (gchar** path = unlocked.get(); *path != nullptr; ++path) {
      auto deleted = deadline.Await([&](GAsyncReadyCallback ready, gpointer data) {
        secret_service_delete_item_dbus_path(state_->service.get(), *path, deadline.cancellable(),
                                             ready, data);
      });
      GError* raw = nullptr;
      gboolean done =
          secret_service_delete_item_dbus_path_finish(state_->service.get(), deleted.get(), &raw);
      ErrorPtr error(raw);
      // An item that is gone already counts as removed.
      if (!done && StatusOf(error.get(), deadline) != keychain::kItemNotFound)
        return StatusOf(error.get(), deadline);
    }
    return keychain::kSuccess;
  });
}

}  // namespace platform
