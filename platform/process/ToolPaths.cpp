#include "platform/process/ToolPaths.h"

#include "platform/settings/Settings.h"

namespace platform {

std::string HdiutilPath() { return SettingOr(platform::settings::kHdiutilPath); }

std::string DittoPath() { return SettingOr(platform::settings::kDittoPath); }

std::string GioPath() { return SettingOr(platform::settings::kGioPath); }

std::string ToolOperand(const std::string& path) {
  return !path.empty() && path[0] == '-' ? "./" + path : path;
}

}  // namespace platform
