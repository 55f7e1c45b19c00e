#include "applet/credentials/SecureKeychain.h"

#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainStatus.h"
#include "platform/text/Utf8.h"

namespace {

// Called on failure paths only, so a record that is reused keeps its old code after a later
// success. The return value, not the record, tells whether an operation worked.
void Fail(SecureKeychainError* error, int32_t code) {
  if (error == nullptr) return;
  error->domain = SecureKeychain::kErrorDomain;
  error->code = code;
}

}  // namespace

// Copies the optionals as they are, without checking them. The callers dereference both fields
// afterwards, so they must test service and account first.
SecureKeychainQuery SecureKeychain::_queryForService(const Text& service, const Text& account) {
  SecureKeychainQuery query;
  query.service = service;
  query.account = account;
  return query;
}

SecureKeychain::Text SecureKeychain::getPasswordForService(const Text& service,
                                                           const Text& account) {
  return getPasswordForService(service, account, nullptr);
}

SecureKeychain::Text SecureKeychain::getPasswordForService(const Text& service, const Text& account,
                                                           SecureKeychainError* error) {
  Bytes bytes = getPasswordDataForService(service, account, error);
  // An empty value, or bytes that are not valid UTF-8, give no text here, although
  // getPasswordDataForService returns them as data. The error record is filled only by that inner
  // read.
  if (!bytes || bytes->empty()) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!platform::IsValidUtf8(text)) return std::nullopt;
  return text;
}

SecureKeychain::Bytes SecureKeychain::getPasswordDataForService(const Text& service,
                                                                const Text& account) {
  return getPasswordDataForService(service, account, nullptr);
}

SecureKeychain::Bytes SecureKeychain::getPasswordDataForService(const Text& service,
                                                                const Text& account,
                                                                SecureKeychainError* error) {
  if (!service || !account) {
    Fail(error, kMissingArgument);
    return std::nullopt;
  }
  SecureKeychainQuery query = _queryForService(service, account);
  std::string value;
  int status = platform::ActiveKeychain().CopyMatching(*query.service, *query.account, value);
  if (status != platform::keychain::kSuccess) {
    Fail(error, status);
    return std::nullopt;
  }
  return std::vector<uint8_t>(value.begin(), value.end());
}

bool SecureKeychain::deletePasswordForService(const Text& service, const Text& account) {
  return deletePasswordForService(service, account, nullptr);
}

bool SecureKeychain::deletePasswordForService(const Text& service, const Text& account,
                                              SecureKeychainError* error) {
  // Starting from the missing-argument code means that skipping the block below reports -1001;
  // otherwise the keychain's own status replaces it.
  int status = kMissingArgument;
  if (service && account) {
    SecureKeychainQuery query = _queryForService(service, account);
    status = platform::ActiveKeychain().Delete(*query.service, *query.account);
  }
  if (status != platform::keychain::kSuccess) Fail(error, status);
  return status == platform::keychain::kSuccess;
}

bool SecureKeychain::setPassword(const Text& password, const Text& service, const Text& account) {
  return setPassword(password, service, account, nullptr);
}

bool SecureKeychain::setPassword(const Text& password, const Text& service, const Text& account,
                                 SecureKeychainError* error) {
  // A missing password stays missing, and setPasswordData then reports kMissingArgument. An empty
  // password becomes an empty vector instead, which counts as present and is passed to the
  // keychain.
  Bytes bytes;
  if (password) bytes.emplace(password->begin(), password->end());
  return setPasswordData(bytes, service, account, error);
}

bool SecureKeychain::setPasswordData(const Bytes& password, const Text& service,
                                     const Text& account) {
  return setPasswordData(password, service, account, nullptr);
}

bool SecureKeychain::setPasswordData(const Bytes& password, const Text& service,
                                     const Text& account, SecureKeychainError* error) {
  int status = kMissingArgument;
  if (password && service && account) {
    // The pair's old item goes first, so the add never meets it.
    deletePasswordForService(service, account);
    SecureKeychainQuery query = _queryForService(service, account);
    status = platform::ActiveKeychain().Add(*query.service, *query.account,
                                            std::string(password->begin(), password->end()));
  }
  if (status != platform::keychain::kSuccess) Fail(error, status);
  return status == platform::keychain::kSuccess;
}
