#include "prefstore/db/NmdRetry.h"

#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "platform/settings/Settings.h"

namespace prefstore {
namespace {

long SettingNumber(const char* name, long fallback) {
  auto text = platform::GetSetting(name);
  if (!text || text->empty() || text->size() > 9) return fallback;
  long value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int NmdBusyTimeoutMs() { return static_cast<int>(SettingNumber("nmb_busy_timeout_ms", 2000)); }

int NmdBusyTries() {
  long tries = SettingNumber("nmb_busy_tries", 6);
  return tries < 1 ? 1 : static_cast<int>(tries);
}

long NmdBusyPauseUs() { return SettingNumber("nmb_busy_pause_us", 500000); }

void NmdBusyPause() { std::this_thread::sleep_for(std::chrono::microseconds(NmdBusyPauseUs())); }

}  // namespace prefstore
