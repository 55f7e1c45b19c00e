#pragma once
// The folders inside a folder, and a folder's path as the desktop shows it,
// in the native layer.
//
// Stateless, no log lines, any thread.

#include <string>
#include <vector>

// Appends to `names` the name of every entry directly inside the folder
// `path` that is a folder itself (links followed; hidden ones included), in
// the order the file system gives them. False, `names` unchanged, when `path`
// is not an existing folder or cannot be read; true also when nothing was
// appended.
bool utilGetSubFolderList(const std::string& path, std::vector<std::string>& names);

// `out` = the path as the file browser shows it: the name of the volume that
// holds it (platform/volumes/Volumes.h), then the names of the components
// below the volume's mount point, joined with "/". Names are the file
// system's own (there are no localised names on Linux). False, `out`
// unchanged, for an empty path or one that does not exist.
bool utilGetDisplayNameForFolderPath(const std::string& path, std::string& out);
