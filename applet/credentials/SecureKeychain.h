#pragma once
// SecureKeychain: passwords kept as generic-password items of the user's
// keychain (platform/keychain/Keychain.h), one item per pair of service and
// account. Class operations only: it holds no state and is never made.
//
// Every text or byte argument may be missing (std::nullopt), and results that
// may be missing are std::optional as well. An operation with an error
// argument fills the record it points to (when not null) on failure: domain
// "Zorvan Safe Storage", code -1001 for a missing argument, else the
// keychain's status (platform/keychain/KeychainStatus.h). Each operation
// without an error argument is its twin with none. Nothing is logged.
//
// Safe on any thread: the keychain serialises its requests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SecureKeychainError {
  std::string domain;
  int32_t code = 0;
};

// What names an item: generic-password class, and the service and account
// where given.
struct SecureKeychainQuery {
  bool genericPassword = true;
  std::optional<std::string> service;
  std::optional<std::string> account;
};

class SecureKeychain {
 public:
  using Text = std::optional<std::string>;
  using Bytes = std::optional<std::vector<uint8_t>>;

  // The error record's domain.
  static constexpr const char* kErrorDomain = "Zorvan Safe Storage";
  // The error code of a missing argument.
  static constexpr int32_t kMissingArgument = -1001;

  SecureKeychain() = delete;

  // The item's value as UTF-8 text; none when there is no item, its value is
  // empty or not UTF-8, or an argument is missing.
  static Text getPasswordForService(const Text& service, const Text& account);
  static Text getPasswordForService(const Text& service, const Text& account,
                                    SecureKeychainError* error);

  // The item's value, every byte of it; none on failure.
  static Bytes getPasswordDataForService(const Text& service, const Text& account);
  static Bytes getPasswordDataForService(const Text& service, const Text& account,
                                         SecureKeychainError* error);

  // true when the keychain removed the pair's item; false otherwise, a missing
  // item included.
  static bool deletePasswordForService(const Text& service, const Text& account);
  static bool deletePasswordForService(const Text& service, const Text& account,
                                       SecureKeychainError* error);

  // The text's UTF-8 bytes through setPasswordData.
  static bool setPassword(const Text& password, const Text& service, const Text& account);
  static bool setPassword(const Text& password, const Text& service, const Text& account,
                          SecureKeychainError* error);

  // Removes the pair's item (a missing one is fine), then adds the new one;
  // true when it was added. A failed add leaves the pair without an item.
  static bool setPasswordData(const Bytes& password, const Text& service, const Text& account);
  static bool setPasswordData(const Bytes& password, const Text& service, const Text& account,
                              SecureKeychainError* error);

  static SecureKeychainQuery _queryForService(const Text& service, const Text& account);
};
