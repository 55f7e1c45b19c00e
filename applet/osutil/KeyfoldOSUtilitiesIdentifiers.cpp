#include <optional>

#include "applet/credentials/SecureKeychain.h"
#include "applet/osutil/KeyfoldOSUtilities.h"
#include "platform/text/Utf8.h"
#include "platform/uuid/UUID.h"

namespace {

// A value as the keychain takes it: none when it is not UTF-8.
std::optional<std::string> ValueText(const std::string& value) {
  if (!platform::IsValidUtf8(value)) return std::nullopt;
  return value;
}

// A text that names an item: none when it is not UTF-8 or holds a NUL, which
// would otherwise name another item.
std::optional<std::string> NameText(const std::string& name) {
  if (name.find('\0') != std::string::npos) return std::nullopt;
  return ValueText(name);
}

}  // namespace

bool KeyfoldOSUtilities::utilGetUUIDString(std::string& out) {
  out = platform::NewUUIDText();
  return true;
}

bool KeyfoldOSUtilities::utilGetProtectedString(const std::string& in, std::string& out) {
  out = in;
  return true;
}

bool KeyfoldOSUtilities::utilGetUnProtectedString(const std::string& in, std::string& out) {
  out = in;
  return true;
}

bool KeyfoldOSUtilities::utilSaveProtectedStringInOSCred(const std::string& value,
                                                         const std::string& key,
                                                         const std::string& subDomain) {
  SecureKeychainError error;
  return SecureKeychain::setPassword(ValueText(value), NameText(subDomain), NameText(key), &error);
}

bool KeyfoldOSUtilities::utilGetProtectedStringInOSCred(std::string& out, const std::string& key,
                                                        const std::string& subDomain) {
  SecureKeychainError error;
  std::optional<std::string> password =
      SecureKeychain::getPasswordForService(NameText(subDomain), NameText(key), &error);
  if (!password) return false;
  out = *password;
  return true;
}

bool KeyfoldOSUtilities::utilRemoveProtectedStringInOSCred(const std::string& key,
                                                           const std::string& subDomain) {
  SecureKeychainError error;
  return SecureKeychain::deletePasswordForService(NameText(subDomain), NameText(key), &error);
}
