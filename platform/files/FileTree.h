#pragma once
// Removing and copying entries of the file system without following links.
//
// Results are 0 on success, else the errno value of the first call that
// failed. The operations work through descriptors relative to their folder
// (openat, unlinkat), so a link swapped in during a walk is never followed.
// Stateless and thread-safe; concurrent changes to the same tree give
// whatever the calls underneath give.

#include <sys/types.h>

#include <functional>
#include <string>

namespace platform {

// Removes whatever `path` names: a file or link itself (also when named with
// a trailing "/"), or a folder with all it holds. When one entry cannot be removed the walk goes on
// with the others and the first error is returned (the folders above it then stay).
[[nodiscard]] int RemoveTree(const std::string& path);

// Copies one file or symbolic link to `to`, which must not exist yet (EEXIST).
// A link is copied as a link; a regular file with its content, its permission
// bits and its access and modification times. Other kinds (folders, devices,
// pipes) give EINVAL. A partial copy is removed. (platform::CopyFile with
// these options.)
[[nodiscard]] int CopyFileItem(const std::string& from, const std::string& to);

// Copies a file, a link or a folder with everything it holds to `to`, which
// must not exist yet (EEXIST). Links are copied as links, never followed;
// files and folders keep their permission bits and times. Other kinds, and a
// folder that would be copied into itself, give EINVAL. When any entry
// cannot be copied, the partial copy is removed and the first error is
// returned.
[[nodiscard]] int CopyTree(const std::string& from, const std::string& to);

// Replaces what stands at `to` by a copy of `from` (as CopyTree) only once
// the copy is complete: it is made beside `to` under a new name, then the two
// swap places in one step (renameat2 RENAME_EXCHANGE) and what stood at `to`
// is removed. A failed copy or swap leaves `to` as it was. `to` must exist.
[[nodiscard]] int ReplaceWithCopy(const std::string& from, const std::string& to);

// Makes the folder and its missing ancestors with `mode` (the umask applies).
// 0 also when a folder is there already; ENOTDIR when something else stands
// in the way; else the errno value of the mkdir that failed.
[[nodiscard]] int MakeFolderPath(const std::string& path, mode_t mode);

// Gives the entry at `path` and everything below it (each entry itself: a
// link is changed, never followed; another file system is not entered) to
// `owner` and `group`. `failed` hears of each entry that could not be
// changed, with its errno value, and the walk goes on. 0, else the errno
// value of a walk that cannot start.
[[nodiscard]] int SetTreeOwner(
    const std::string& path, uid_t owner, gid_t group,
    const std::function<void(const std::string& entry, int error)>& failed);

}  // namespace platform
