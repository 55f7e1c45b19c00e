#include "prefstore/db/NmdRetry.h"

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <thread>

#include "platform/settings/Settings.h"

namespace prefstore {
namespace {

// A plain decimal number of at most nine digits, or nothing.
std::optional<long> DecimalNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The setting's value, or its default where the value is not a number.
long SettingNumber(const platform::Setting& setting) {
  if (auto text = platform::GetSetting(setting)) {
    if (auto value = DecimalNumber(*text)) return *value;
  }
  return DecimalNumber(setting.defaultValue).value_or(0);
}

}  // namespace

int NmdBusyTimeoutMs() {
  return static_cast<int>(SettingNumber(platform::settings::kNmbBusyTimeoutMs));
}

int NmdBusyTries() {
  long tries = SettingNumber(platform::settings::kNmbBusyTries);
  return tries < 1 ? 1 : static_cast<int>(tries);
}

long NmdBusyPauseUs() { return SettingNumber(platform::settings::kNmbBusyPauseUs); }

void NmdBusyPause() { std::this_thread::sleep_for(std::chrono::microseconds(NmdBusyPauseUs())); }

}  // namespace prefstore
