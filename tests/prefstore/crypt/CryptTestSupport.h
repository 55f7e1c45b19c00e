#pragma once
// Shared pieces of the crypt engine's tests: store settings with known test
// values (never the store's own), installed for a scope, and a hex view of
// byte strings for messages and pinned answers.

#include <gtest/gtest.h>

#include <string>

#include "prefstore/crypt/CryptEngine.h"
#include "prefstore/crypt/StoreSettings.h"

namespace crypttest {

// The test vector f0 f1 .. ff, the test derivation text and seed; the
// signature's hardware marker 'A', random marker 'R', characters "xyz" and
// placeholder "PLACEHOLD1".
inline prefstore::StoreSettings TestSettings() {
  prefstore::StoreSettings settings;
  for (int i = 0; i < 16; ++i) settings.initialisationVector += static_cast<char>(0xF0 + i);
  settings.defaultSeed = 1234567;
  settings.derivationText = "AbCdEfGhIjKlMnOpQrStUvWx";
  settings.hardwareMarkerValue = 10;
  settings.randomMarker = 'R';
  settings.signatureCharacters = "xyz";
  settings.placeholder = "PLACEHOLD1";
  return settings;
}

class ScopedStoreSettings {
 public:
  explicit ScopedStoreSettings(const prefstore::StoreSettings& settings = TestSettings()) {
    EXPECT_TRUE(prefstore::SetStoreSettings(settings));
  }
  ~ScopedStoreSettings() { prefstore::ResetStoreSettings(); }
  ScopedStoreSettings(const ScopedStoreSettings&) = delete;
  ScopedStoreSettings& operator=(const ScopedStoreSettings&) = delete;
};

inline std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace crypttest
