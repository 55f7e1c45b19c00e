#include "platform/keychain/Keychain.h"

#include <atomic>

#include "platform/keychain/KeychainStatus.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/text/Utf8.h"

namespace platform {
namespace {

std::atomic<Keychain*>& Installed() {
  static std::atomic<Keychain*> installed{nullptr};
  return installed;
}

}  // namespace

Keychain::~Keychain() = default;

bool IsValidKeychainName(const std::string& text) {
  // NUL is valid UTF-8, so it needs its own test: passed on as a C string, "a\0b" would name the
  // item "a".
  return text.find('\0') == std::string::npos && IsValidUtf8(text);
}

int Keychain::Add(const std::string& service, const std::string& account,
                  const std::string& secret) {
  if (!IsValidKeychainName(service) || !IsValidKeychainName(account))
    return keychain::kBadParameter;
  return AddItem(service, account, secret);
}

int Keychain::CopyMatching(const std::string& service, const std::string& account,
                           std::string& secret) {
  if (!IsValidKeychainName(service) || !IsValidKeychainName(account))
    return keychain::kBadParameter;
  return CopyItem(service, account, secret);
}

int Keychain::Delete(const std::string& service, const std::string& account) {
  if (!IsValidKeychainName(service) || !IsValidKeychainName(account))
    return keychain::kBadParameter;
  return DeleteItems(service, account);
}

Keychain& ActiveKeychain() {
  // The reference is used after this load, so a replaced keychain must outlive the calls already
  // holding it.
  if (Keychain* keychain = Installed().load()) return *keychain;
  return SecretServiceKeychain::Instance();
}

// One atomic step: of two concurrent callers, the later gets back what the earlier installed.
Keychain* ReplaceKeychain(Keychain* keychain) { return Installed().exchange(keychain); }

}  // namespace platform
