#pragma once
// The entries below a folder, listed and removed without following links.
//
// Entries are named by their path relative to the folder ("a", "a/b"). Every
// step below the folder goes through a descriptor of the folder above it
// (openat, fstatat, unlinkat with O_NOFOLLOW), so a link found in the tree,
// or swapped in for a folder between a listing and a removal, is never
// followed. The folder itself is opened as it is named. Stateless and
// thread-safe; concurrent changes to the tree give whatever the calls
// underneath give.

#include <string>
#include <vector>

namespace platform {

// Every entry below `folder`, parents before their contents, descending at
// most `maxDepth` folders below it. Links are listed as entries. An
// unreadable folder contributes nothing below it; a missing folder gives an
// empty list.
std::vector<std::string> ListEntriesBelow(const std::string& folder, int maxDepth);

// Removes the entry `relative` below `folder` as remove() does: a file or a
// link itself, or an empty folder. 0, else the errno value of the call that
// failed (ELOOP or ENOTDIR when a folder on the way is a link; EINVAL for an
// empty name, "." or "..").
[[nodiscard]] int RemoveEntryBelow(const std::string& folder, const std::string& relative);

}  // namespace platform
