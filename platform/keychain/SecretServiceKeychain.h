#pragma once
// SecretServiceKeychain: the keychain (platform/keychain/Keychain.h) on the
// Secret Service of the user's session bus, through libsecret. An item is a
// Secret Service item named by its attributes `service` and `account` alone
// (platform/keychain/KeychainItemSchema.h): searches, reads and deletes match
// exactly those two, so an item that another program keeps under the same
// pair is the pair's item. The items this library adds also carry its schema
// name and the service as their label; they are written to the collection
// behind the "default" alias.
//
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names, else the socket
// "bus" in XDG_RUNTIME_DIR; without either there is no keychain (nothing
// starts a bus). Each operation has one deadline, the `keychain_timeout_ms`
// setting, for everything it asks of the bus and for the wait for the
// keychain's lock; past it the operation is cancelled and gives kNotAvailable.
// An add holds the user's keychain lock (platform/keychain/KeychainLock.h)
// from its search for the pair to its create, so it is one step for every
// process of the user that adds through this library. Nothing is unlocked
// and no prompt is shown: items in a locked collection give kLockedOrDenied.
//
// The one instance lives for the process (or until the library is unloaded)
// and keeps its Secret Service session between operations, on the process's
// shared session-bus connection, which it tells not to end the process when
// the bus goes away. It also keeps the default collection's path and whether
// that collection was unlocked, until the collection's Locked property
// changes (its PropertiesChanged signal, handled at the start and end of
// every operation) or an operation fails. A connection that closes or an operation that fails to
// reach the service makes the next operation connect afresh. The client
// library runs a D-Bus worker thread of its own once the keychain is first
// used, and stays loaded from then on. Operations are serialised by an
// internal mutex and may be called from any thread.

#include <memory>
#include <string>

#include "platform/keychain/Keychain.h"

namespace platform {

class SecretServiceKeychain final : public Keychain {
 public:
  static SecretServiceKeychain& Instance();
  ~SecretServiceKeychain() override;

 protected:
  [[nodiscard]] int AddItem(const std::string& service, const std::string& account,
                            const std::string& secret) override;
  [[nodiscard]] int CopyItem(const std::string& service, const std::string& account,
                             std::string& secret) override;
  [[nodiscard]] int DeleteItems(const std::string& service, const std::string& account) override;

 private:
  SecretServiceKeychain();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
