#pragma once
// Removing and copying entries of the file system without following links.
//
// Results are 0 on success, else the errno value of the first call that
// failed. The operations work through descriptors relative to their folder
// (openat, unlinkat), so a link swapped in during a walk is never followed.
// Stateless and thread-safe; concurrent changes to the same tree give
// whatever the calls underneath give.

#include <string>

namespace platform {

// Removes whatever `path` names: a file or link itself (also when named with
// a trailing "/"), or a folder with all it holds. When one entry cannot be removed the walk goes on with the others
// and the first error is returned (the folders above it then stay).
[[nodiscard]] int RemoveTree(const std::string& path);

// Copies one file or symbolic link to `to`, which must not exist yet (EEXIST).
// A link is copied as a link; a regular file with its content, its permission
// bits and its access and modification times. Other kinds (folders, devices,
// pipes) give EINVAL. A partial copy is removed. (platform::CopyFile with
// these options.)
[[nodiscard]] int CopyFileItem(const std::string& from, const std::string& to);

}  // namespace platform
