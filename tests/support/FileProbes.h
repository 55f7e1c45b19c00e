#pragma once
// What tests look at on the file system: whether an entry exists, its kind
// and its permission bits. Each probe says whether it follows a link; a test
// picks the one that matches what it pins. Thread-safe (plain stat calls).

#include <string>

namespace vorbtest {

// The entry itself exists (a dangling link counts).
bool Exists(const std::string& path);

// st_mode & 07777 of the entry itself (a link is not followed); 0 when missing.
unsigned ModeOf(const std::string& path);
// st_mode & 07777 of what the path leads to (links followed); 0 when missing.
unsigned TargetModeOf(const std::string& path);

// A folder, or a link that leads to one.
bool IsFolder(const std::string& path);
// A folder itself; a link to a folder is not one.
bool IsFolderItself(const std::string& path);
bool IsLink(const std::string& path);

}  // namespace vorbtest
