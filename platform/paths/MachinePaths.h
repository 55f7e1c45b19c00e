#pragma once
// Machine-wide folders (/var/lib, /opt, /etc and what lies below them) are
// reached through MachinePath, which puts them below the "root_prefix"
// setting (platform/settings/Settings.h). Tests point the setting at a
// temporary folder, so no test ever touches the machine's own folders; on a
// real machine the setting is unset and paths stay as they are.
//
// Thread-safe; touches no file system.

#include <string>

namespace platform {

// "/var/lib/Zorvan" -> "<root_prefix>/var/lib/Zorvan". An unset, empty or "/"
// prefix leaves the path as it is, as does a path that is not absolute.
std::string MachinePath(const std::string& machinePath);

}  // namespace platform
