#pragma once
// The platform's well-known folders, looked up by domain and kind.
//
// The folder map of this platform:
//   user home                 the effective user's home ($HOME when absolute,
//                             else the passwd entry)
//   user Application Support  $XDG_DATA_HOME when absolute, else
//                             <home>/.local/share
//   local and system Application Support   /var/lib
//   local Applications, local Utilities    /opt
//   local Preferences                      /etc
// Machine-wide folders lie below the root prefix (platform/paths/
// MachinePaths.h), so tests never reach the machine's own /var, /opt or /etc.
// Other combinations name no folder.
//
// Thread-safe; reads the environment and the passwd database at every call.

#include <string>

namespace platform {

enum class FolderDomain { kUser, kLocal, kSystem };
enum class FolderKind { kHome, kApplicationSupport, kApplications, kUtilities, kPreferences };

// 0 with `path` = the folder (absolute, never the root folder); else an errno
// value with `path` untouched: ENOENT when the combination names no folder or
// the user has no usable home, ENOTDIR when something else stands in the
// folder's place, or the error of making it. With `create`, a missing folder
// is made with its missing ancestors (0700 in the user's domain, 0755
// machine-wide).
int FindFolder(FolderDomain domain, FolderKind kind, bool create, std::string& path);

}  // namespace platform
