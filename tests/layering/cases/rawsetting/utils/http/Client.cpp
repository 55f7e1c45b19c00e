/*
 * Asks the platform settings for one value by its literal name.
 */
#include "platform/settings/Settings.h"
std::string f() { return platform::SettingOr("ca_file", ""); }
