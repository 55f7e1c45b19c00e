#pragma once
// Existence and permission tests of the native layer.
//
// Stateless, no log lines, any thread.

#include <string>

// The argument of utilFolderHasPermission: 1 asks for read permission, every
// other value for write permission.
enum PermissionType : int { kPermissionRead = 1, kPermissionWrite = 2 };

// Anything exists at `path`, a final symbolic link not followed (a dangling
// link exists).
bool utilPathExists(const std::string& path);

// `path`, links followed, names an existing object that is not a folder.
bool utilFileExitsAtPath(const std::string& path);

// `path`, links followed, names an existing folder.
bool utilFolderExitsAtPath(const std::string& path);

// False when no folder exists at `path`; else whether the process (its
// effective user and groups) may read (type 1) or write (any other type) it.
bool utilFolderHasPermission(const std::string& path, const PermissionType& type);
