#pragma once
// Paths taken apart, and the volumes that hold them, in the native layer.
//
// A volume is a mounted file system of the kernel's mount table
// (platform/volumes/Volumes.h). Failures are logged under "Native-Utils" in
// the host-style log. Any thread.

#include <string>

// Replaces `path` by itself without its last component ("/a/b/c.db" gives
// "/a/b", "/a/b/" gives "/a", "/a" gives "/", "x" gives ""); true. False,
// `path` unchanged, when `path` is not valid UTF-8.
bool utilRemoveFileSpec(std::string& path);

// `out` = the POSIX basename of `path`. False with an ERROR line for a path
// of PATH_MAX bytes or more.
bool utilGetFilePathBaseName(const std::string& path, std::string& out);

// `mountPoint` = the mount point of the file system that holds `path`, or,
// when `path` does not exist yet, its nearest existing ancestor. False with
// an ERROR line for an empty or relative path or a failed lookup.
bool util_getVolumePath(const std::string& path, std::string& mountPoint);

// `out` = the display name of the volume that holds `path`: the last
// component of its mount point, "/" for the root file system. False with a
// WARN line for an empty path or when the mount point cannot be found.
bool utilGetVolumeNameOfPath(const std::string& path, std::string& out);

// `caseSensitive` = whether the file system holding the existing `path`
// tells names apart by case (vfat, exfat, ntfs and their kind do not). False,
// `caseSensitive` unchanged and no log line, when its volume cannot be found.
bool utilIsDriveCaseSensitive(std::string path, bool& caseSensitive);
