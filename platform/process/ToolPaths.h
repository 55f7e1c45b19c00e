#pragma once
// Where the command-line tools that the library runs are. Each is a setting
// (platform/settings/Settings.h) whose default is the tool's place on the
// original platform or on Debian; a tool that is not there makes the runner
// report CouldNotStart, which callers treat as a failing tool.
//
// Thread-safe.

#include <string>

namespace platform {

// Setting "hdiutil_path", default "/usr/bin/hdiutil": the disk-image tool.
std::string HdiutilPath();
// Setting "ditto_path", default "/usr/bin/ditto": the folder-copying tool.
std::string DittoPath();
// Setting "gio_path", default "/usr/bin/gio": the desktop's opener.
std::string GioPath();

// A path as a tool's operand: a relative path that starts with "-" gets a
// leading "./", so that the tool cannot read it as an option.
std::string ToolOperand(const std::string& path);

}  // namespace platform
