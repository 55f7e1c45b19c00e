#pragma once
// Keychain: the user's store of generic-password items, each named by the
// pair (service, account) and holding a secret of any bytes (0x00 and 0xFF
// included, kept whole).
//
// Every operation names both attributes; a service or account must be UTF-8
// without NUL bytes, else the result is kBadParameter and nothing is asked of
// the store. Results are the statuses of platform/keychain/KeychainStatus.h:
// - Add creates the item; an item with the same pair gives kDuplicateItem and
//   keeps its value (it is never replaced). Adds of one pair that meet, from
//   threads or from processes, leave one item: one answers kSuccess, every
//   other kDuplicateItem.
// - CopyMatching hands the one matching item's secret to `secret`, which is
//   left as it was on any failure (kItemNotFound when there is none).
// - Delete removes every item of the pair; none gives kItemNotFound.
// Nothing unlocks or prompts: a locked collection gives kLockedOrDenied at
// once. Without a reachable store the result is kNotAvailable; there is no
// fallback that keeps secrets anywhere else.
//
// ActiveKeychain() is the process's keychain: the Secret Service one (the
// user's session bus) unless a test has installed another with
// ReplaceKeychain. Implementations are safe to call from any thread; the
// installed keychain is not owned by this module.

#include <string>

namespace platform {

class Keychain {
 public:
  Keychain() = default;
  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;
  virtual ~Keychain();

  [[nodiscard]] int Add(const std::string& service, const std::string& account,
                        const std::string& secret);
  [[nodiscard]] int CopyMatching(const std::string& service, const std::string& account,
                                 std::string& secret);
  [[nodiscard]] int Delete(const std::string& service, const std::string& account);

 protected:
  // The operations on names that have passed the checks above.
  [[nodiscard]] virtual int AddItem(const std::string& service, const std::string& account,
                                    const std::string& secret) = 0;
  [[nodiscard]] virtual int CopyItem(const std::string& service, const std::string& account,
                                     std::string& secret) = 0;
  [[nodiscard]] virtual int DeleteItems(const std::string& service, const std::string& account) = 0;
};

// Whether `text` may name a keychain item: UTF-8 without NUL bytes.
bool IsValidKeychainName(const std::string& text);

// The keychain the library uses.
Keychain& ActiveKeychain();

// Installs `keychain` (not owned; null puts the Secret Service keychain back)
// and returns the one installed before (null for the Secret Service one).
Keychain* ReplaceKeychain(Keychain* keychain);

}  // namespace platform
