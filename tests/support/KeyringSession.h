#pragma once
// KeyringSession: a real Secret Service for keychain tests. It starts a
// private D-Bus session bus (dbus-daemon with a configuration of its own: a
// socket in a temporary folder, no service activation) and, unless told not
// to, gnome-keyring-daemon --unlock --components=secrets --foreground on it,
// fed a test password on standard input, with its HOME and XDG folders in a
// temporary folder of its own (never the test's HOME). While the object
// lives, this process's DBUS_SESSION_BUS_ADDRESS names that bus, so the
// library's keychain talks to it; the destructor stops the daemon and the bus
// (both always, also after PauseDaemon) and puts the address back.
//
// The counting, reading and locking helpers use libsecret directly on a
// connection of their own, independently of the library's keychain; like the
// library, they name an item by its service and account alone, whichever
// program made it. SecretTool runs `secret-tool` as another program would.
//
// Use from any test program: link `vorb_keyring` (tests/support/CMakeLists.txt)
// and make one object per test (in the test or its fixture's SetUp); check
// running() and fail the test when it is false. Test processes are already
// kept off the machine's own bus (TestEnv.h). One thread uses an object.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorbtest {

class Subprocess;

class KeyringSession {
 public:
  struct Options {
    // false: the bus only, where nothing serves (or can start) the Secret Service.
    bool withKeyring = true;
  };
  KeyringSession() : KeyringSession(Options()) {}
  explicit KeyringSession(const Options& options);
  ~KeyringSession();
  KeyringSession(const KeyringSession&) = delete;
  KeyringSession& operator=(const KeyringSession&) = delete;

  bool running() const { return running_; }
  const std::string& busAddress() const { return address_; }
  // The daemon's own data folder (its HOME).
  const std::string& keyringHome() const { return keyringHome_; }

  // Every item; with a service and account only that pair's. -1 when the
  // service cannot be asked.
  int CountItems();
  int CountItems(const std::string& service, const std::string& account);
  // The secret of the pair's item as stored, or nothing.
  std::optional<std::string> ReadSecret(const std::string& service, const std::string& account);
  // Adds an item of the library's schema beside any that exist (a second
  // item of one pair, as another program may leave).
  bool PlantItem(const std::string& service, const std::string& account, const std::string& secret);
  // Locks the default collection (no prompt is needed to lock).
  bool LockCollection();

  // Records from now on the methods that clients of this bus call on
  // anything but the bus itself (in practice the Secret Service), through a
  // monitor connection; false when the bus refuses one.
  bool RecordServiceCalls();
  // The member names of the calls recorded so far ("SearchItems", "Get",
  // ...), in order, once the recorder has seen every call this process made
  // before; the record starts afresh.
  std::vector<std::string> TakeServiceCalls();

  // Runs /usr/bin/secret-tool with `arguments` on this bus, with `inputLine`
  // and a line feed on its standard input when given (a `store` keeps both
  // as the secret). The lines of its standard output when it exits with 0.
  std::optional<std::vector<std::string>> SecretTool(
      const std::vector<std::string>& arguments,
      const std::optional<std::string>& inputLine = std::nullopt);

  // Holds the daemon with SIGSTOP (it then answers nothing) / lets it go on.
  void PauseDaemon();
  void ResumeDaemon();
  // Ends the daemon; the bus stays.
  void StopDaemon();

 private:
  struct Client;
  struct Recorder;
  bool StartBus();
  bool StartKeyring();
  Client* client();

  std::string folder_;
  std::string keyringHome_;
  std::string address_;
  std::optional<std::string> previousAddress_;
  std::unique_ptr<Subprocess> bus_;
  std::unique_ptr<Subprocess> keyring_;
  std::unique_ptr<Client> client_;
  std::unique_ptr<Recorder> recorder_;
  bool paused_ = false;
  bool running_ = false;
};

}  // namespace vorbtest
