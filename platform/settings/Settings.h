#pragma once
// Named settings of the library.
//
// A setting is a short text with a built-in default. Its value comes, in this
// order, from a value set in this process with SetSetting (tests and embedding
// programs), then from the environment variable "VORB_" followed by the name
// in upper case (so a test can reach a library that it loads with dlopen),
// then from its declared default.
//
// The settings in use are declared in platform/settings/SettingNames.h; the
// overloads that take a Setting are the ones the library reads them through.
//
// Secrets (the store's fixed inputs) are not settings of this kind: they are
// kept by the store itself and never read from the environment.
//
// Thread-safe: every operation takes an internal mutex.

#include <optional>
#include <string>

#include "platform/settings/SettingNames.h"

namespace platform {

// The value of a setting, or nothing when neither this process nor the
// environment gives one.
std::optional<std::string> GetSetting(const std::string& name);

// The value of a setting, or defaultValue.
std::string SettingOr(const std::string& name, const std::string& defaultValue);

// Gives the setting a value in this process; it wins over the environment.
void SetSetting(const std::string& name, const std::string& value);

// Forgets a value given with SetSetting; the environment and the default apply again.
void ResetSetting(const std::string& name);

// The same for a declared setting; SettingOr gives its value or its default
// ("" where it has none).
std::optional<std::string> GetSetting(const Setting& setting);
std::string SettingOr(const Setting& setting);
void SetSetting(const Setting& setting, const std::string& value);
void ResetSetting(const Setting& setting);

}  // namespace platform
