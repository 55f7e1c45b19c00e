#pragma once
// KeyfoldOSUtilities: the applet's own OS utilities. Static members only; it
// holds no state and is never made. Every member answers true on success;
// texts are UTF-8 in std::string. Nothing is logged.
//
// This file holds the identifier generator, the protected-string transforms
// and the keychain-string operations of stored credentials: the password of
// the item whose service is `subDomain` and whose account is `key`
// (applet/credentials/SecureKeychain.h). A key or sub-domain that is not
// UTF-8 or holds a NUL byte, or a value that is not UTF-8, counts as missing:
// the operation fails and changes nothing. A value may hold any character,
// NUL included.
//
// Safe on any thread.

#include <string>

class KeyfoldOSUtilities {
 public:
  KeyfoldOSUtilities() = delete;

  // A new identifier text: 36 characters, uppercase hexadecimal digits in
  // groups of 8, 4, 4, 4 and 12 joined by "-".
  static bool utilGetUUIDString(std::string& out);

  // Both hand `in` back unchanged.
  static bool utilGetProtectedString(const std::string& in, std::string& out);
  static bool utilGetUnProtectedString(const std::string& in, std::string& out);

  // Stores `value` as the item's password, replacing an older one.
  static bool utilSaveProtectedStringInOSCred(const std::string& value, const std::string& key,
                                              const std::string& subDomain);
  // `out` = the item's password; false and `out` unchanged when there is no
  // item or its value is empty or not UTF-8.
  static bool utilGetProtectedStringInOSCred(std::string& out, const std::string& key, const std::string& subDomain);
  // true when an item was removed.
  static bool utilRemoveProtectedStringInOSCred(const std::string& key, const std::string& subDomain);
};
