/*
 * Keeps one process-wide settings object behind a mutex and hands out copies of it, so a caller's
 * copy stays as it was when another thread changes the settings. The object starts from the
 * constants below. A replacement is checked as a whole before the lock is taken, so a refused one
 * leaves the values in force untouched.
 */
#include "prefstore/crypt/StoreSettings.h"

#include <algorithm>
#include <mutex>

namespace prefstore {
namespace {

// The store's own values. Changing any of them makes every value stored so
// far undecryptable (and so deleted by the next read); they stay as they are.
const unsigned char kInitialisationVector[16] = {0x22, 0x65, 0xC1, 0x59, 0xF0, 0x2C, 0xB6, 0xA9,
                                                 0xB9, 0xE3, 0x5F, 0xD7, 0xE1, 0x09, 0x44, 0x26};
constexpr int32_t kDefaultSeed = 805162906;
constexpr char kDerivationText[] = "YosNugtpIwMpULuHNitTFtdC";
constexpr unsigned kHardwareMarkerValue = 15;
constexpr char kRandomMarker = 'K';
constexpr char kSignatureCharacters[] = "sa5";
constexpr char kPlaceholder[] = "INJ6TUJG9y";

StoreSettings OwnSettings() {
  StoreSettings settings;
  settings.initialisationVector.assign(reinterpret_cast<const char*>(kInitialisationVector),
                                       sizeof kInitialisationVector);
  settings.defaultSeed = kDefaultSeed;
  settings.derivationText = kDerivationText;
  settings.hardwareMarkerValue = kHardwareMarkerValue;
  settings.randomMarker = kRandomMarker;
  settings.signatureCharacters = kSignatureCharacters;
  settings.placeholder = kPlaceholder;
  return settings;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAlnum(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

bool AllOf(const std::string& text, size_t length, bool (*test)(char)) {
  return text.size() == length && std::all_of(text.begin(), text.end(), test);
}

bool HasTheirForm(const StoreSettings& s) {
  // Only uppercase hex digits are barred: 'K' and 'c' pass, while 'C' and '7' are refused.
  bool upperHex = (s.randomMarker >= '0' && s.randomMarker <= '9') ||
                  (s.randomMarker >= 'A' && s.randomMarker <= 'F');
  return s.initialisationVector.size() == 16 && AllOf(s.derivationText, 24, IsLetter) &&
         s.hardwareMarkerValue <= 15 && IsAlnum(s.randomMarker) && !upperHex &&
         AllOf(s.signatureCharacters, 3, IsAlnum) && AllOf(s.placeholder, 10, IsAlnum);
}

// A function-local static is built at its first use, so other static initialisers can already call
// into this code.
std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns a reference to the shared object, so the caller must hold SettingsMutex for as long as
// it uses it.
StoreSettings& InForce() {
  static StoreSettings settings = OwnSettings();
  return settings;
}

}  // namespace

StoreSettings GetStoreSettings() {
  std::lock_guard<std::mutex> guard(SettingsMutex());
  // The copy for the caller is made before the guard's destructor releases the mutex.
  return InForce();
}

bool SetStoreSettings(const StoreSettings& settings) {
  if (!HasTheirForm(settings)) return false;
  std::lock_guard<std::mutex> guard(SettingsMutex());
  InForce() = settings;
  return true;
}

void ResetStoreSettings() {
  std::lock_guard<std::mutex> guard(SettingsMutex());
  InForce() = OwnSettings();
}

}  // namespace prefstore
