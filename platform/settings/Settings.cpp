#include "platform/settings/Settings.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {
namespace {

std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, std::string>& Overrides() {
  static std::map<std::string, std::string> overrides;
  return overrides;
}

// "ca_file" becomes "VORB_CA_FILE". The cast to unsigned char is needed because toupper is
// undefined for negative values.
std::string EnvironmentName(const std::string& name) {
  std::string env = "VORB_";
  for (char c : name) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return env;
}

}  // namespace

std::optional<std::string> GetSetting(const std::string& name) {
  std::lock_guard<std::mutex> guard(SettingsMutex());
  auto it = Overrides().find(name);
  // An override of "" still counts as set and hides the environment.
  if (it != Overrides().end()) return it->second;
  if (const char* env = std::getenv(EnvironmentName(name).c_str())) return std::string(env);
  return std::nullopt;
}

std::string SettingOr(const std::string& name, const std::string& defaultValue) {
  return GetSetting(name).value_or(defaultValue);
}

void SetSetting(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> guard(SettingsMutex());
  Overrides()[name] = value;
}

void ResetSetting(const std::string& name) {
  std::lock_guard<std::mutex> guard(SettingsMutex());
  Overrides().erase(name);
}

std::optional<std::string> GetSetting(const Setting& setting) {
  return GetSetting(std::string(setting.name));
}

std::string SettingOr(const Setting& setting) {
  return SettingOr(std::string(setting.name),
                   setting.defaultValue != nullptr ? setting.defaultValue : "");
}

void SetSetting(const Setting& setting, const std::string& value) {
  SetSetting(std::string(setting.name), value);
}

void ResetSetting(const Setting& setting) { ResetSetting(std::string(setting.name)); }

}  // namespace platform
