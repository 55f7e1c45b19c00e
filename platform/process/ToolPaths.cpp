#include "platform/process/ToolPaths.h"

#include "platform/settings/Settings.h"

namespace platform {

std::string HdiutilPath() { return SettingOr("hdiutil_path", "/usr/bin/hdiutil"); }

std::string DittoPath() { return SettingOr("ditto_path", "/usr/bin/ditto"); }

std::string GioPath() { return SettingOr("gio_path", "/usr/bin/gio"); }

std::string ToolOperand(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

}  // namespace platform
