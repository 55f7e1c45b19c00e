/*
 * Joins the cleaned root prefix and an absolute path as text; cleaning first stops a trailing
 * slash in the prefix from doubling.
 */
#include "platform/paths/MachinePaths.h"

#include "platform/paths/PathRules.h"
#include "platform/settings/Settings.h"

namespace platform {

std::string MachinePath(const std::string& machinePath) {
  std::string prefix = CleanPath(SettingOr(platform::settings::kRootPrefix));
  if (prefix.empty() || prefix == "/" || machinePath.empty() || machinePath[0] != '/')
    return machinePath;
  return prefix + machinePath;
}

}  // namespace platform
