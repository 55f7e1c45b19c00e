#pragma once
// The platform's well-known folders, looked up by domain and kind.
//
// The folder map of this platform:
//   user home                 the effective user's home ($HOME when absolute,
//                             else the passwd entry)
//   user Application Support  $XDG_DATA_HOME when absolute, else
//                             <home>/.local/share
//   user Documents            XDG_DOCUMENTS_DIR of user-dirs.dirs (in
//                             $XDG_CONFIG_HOME when absolute, else
//                             <home>/.config), else <home>/Documents
//   local and system Application Support   /var/lib
//   local shared user data                 /var/local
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
enum class FolderKind {
  kHome,
  kApplicationSupport,
  kDocuments,
  kSharedUserData,
  kApplications,
  kUtilities,
  kPreferences
};

struct UserAccount;

// 0 with `path` = the folder (absolute, never the root folder); else an errno
// value with `path` untouched: ENOENT when the combination names no folder or
// the user has no usable home, ENOTDIR when something else stands in the
// folder's place, or the error of making it. With `create`, a missing folder
// is made with its missing ancestors (0700 in the user's domain, 0755
// machine-wide).
[[nodiscard]] int FindFolder(FolderDomain domain, FolderKind kind, bool create, std::string& path);

// The same lookup in the user domain of another user than the effective one:
// below that user's passwd home, ignoring the process's XDG variables
// (<home>/.local/share, <home>/.config/user-dirs.dirs). Run as root, the
// lookup reaches the file system with that user's rights only (on a thread of
// its own), so it makes folders only where the user could and they are the
// user's; otherwise folders it makes are handed to that user (through
// descriptors opened without following links). A home that does not exist is
// never made (ENOENT); EPERM when the user's rights cannot be taken.
[[nodiscard]] int FindUserFolder(const UserAccount& user, FolderKind kind, bool create,
                                 std::string& path);

}  // namespace platform
