#pragma once
// prefstore::StoreSettings: the fixed inputs of the preferences store's value
// cipher, key derivation and machine signature.
//
// The values are chosen once, in StoreSettings.cpp, and must never change:
// every stored value is encrypted under keys derived from them, so a store
// file written with one set of values cannot be read with another, and a read
// deletes each value it cannot decrypt. They are secrets of the store: they
// are never logged, shown or read from the environment.
//
// Tests replace them for a scope with SetStoreSettings and give them back
// with ResetStoreSettings. All functions are thread-safe; a caller works with
// the copy it got.

#include <cstdint>
#include <string>

namespace prefstore {

struct StoreSettings {
  // The initialisation vector of every encryption and decryption: 16 bytes.
  std::string initialisationVector;
  // The seed of the default key, used as its decimal text.
  int32_t defaultSeed = 0;
  // The source of the derivation cipher's key: 24 ASCII letters.
  std::string derivationText;
  // The value (0 to 15) whose hex digit marks a signature in the hardware form.
  unsigned hardwareMarkerValue = 0;
  // The character that marks a signature in the random form: a letter or
  // digit that is not an uppercase hex digit, so the forms never share it.
  char randomMarker = 0;
  // The three characters that follow the marker in both forms: letters or digits.
  std::string signatureCharacters;
  // The text of a missing machine fact in the signature: 10 letters or digits.
  std::string placeholder;
};

// The settings in force.
StoreSettings GetStoreSettings();

// Puts `settings` in force when each field has the form described above;
// false, and nothing changes, otherwise.
bool SetStoreSettings(const StoreSettings& settings);

// Puts the store's own values back in force.
void ResetStoreSettings();

}  // namespace prefstore
