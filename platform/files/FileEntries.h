#pragma once
// Single entries of the file system: their status, new files and folders,
// owners and modes, renames and removals. The layers above call these
// instead of the system.
//
// Results are 0 on success, else the errno value of the call that failed.
// Calls that work on a folder or a file "itself" open it without following a
// link (a link there fails with ELOOP or ENOTDIR) and change it through its
// own descriptor. Stateless and thread-safe.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The status of the entry itself (a link is not followed); nothing when it
// cannot be had (errno says why).
std::optional<struct stat> EntryStatus(const std::string& path);
// The status of what the path leads to (links followed).
std::optional<struct stat> TargetStatus(const std::string& path);

// A new, empty regular file with exactly `mode` (set on its descriptor,
// whatever the umask); EEXIST when anything is at the path, a link included.
[[nodiscard]] int CreateNewFile(const std::string& path, mode_t mode);

// Gives the regular file at `path` the permission bits `mode` when it has
// others; EINVAL for anything but a regular file. A file that its owner may
// not read is opened for writing instead.
[[nodiscard]] int SetFileMode(const std::string& path, mode_t mode);
// The permission bits of the open file `fd`.
[[nodiscard]] int SetDescriptorMode(int fd, mode_t mode);

// mkdir with `mode` (the umask applies); EEXIST when something is there.
[[nodiscard]] int MakeFolder(const std::string& path, mode_t mode);
// Hands the folder itself to `owner` and `group`.
[[nodiscard]] int SetFolderOwner(const std::string& path, uid_t owner, gid_t group);
// Gives the folder itself the permission bits `mode`.
[[nodiscard]] int SetFolderMode(const std::string& path, mode_t mode);

// The entry itself (a link is not followed) gets the permission bits `mode`;
// a link there fails with EOPNOTSUPP.
[[nodiscard]] int SetEntryMode(const std::string& path, mode_t mode);
// The entry itself (a link itself, not its target) gets `owner` and `group`.
[[nodiscard]] int SetEntryOwner(const std::string& path, uid_t owner, gid_t group);
// rmdir(2): an empty folder.
[[nodiscard]] int RemoveFolder(const std::string& path);
// A symbolic link at `link` that holds `target`.
[[nodiscard]] int MakeLink(const std::string& target, const std::string& link);
// Whether the effective user may use the entry as `access` (R_OK, W_OK, X_OK
// or'ed) says: 0, else errno.
[[nodiscard]] int CheckAccess(const std::string& path, int access);
// The absolute path with every link resolved; nothing when that fails.
std::optional<std::string> ResolvedPath(const std::string& path);

// rename(2): `to` is replaced when it exists.
[[nodiscard]] int RenameEntry(const std::string& from, const std::string& to);
// Removes a file or a link itself (not a folder).
[[nodiscard]] int RemoveFile(const std::string& path);
// remove(3): a file, a link itself, or an empty folder.
[[nodiscard]] int RemoveEntry(const std::string& path);

// Up to `limit` bytes from the start of the file at `path` (links followed),
// opened and read without waiting, so that a pipe put there gives what it
// holds now (an empty one without a writer reads as empty, one with a writer
// fails with EAGAIN). A folder fails with EISDIR.
[[nodiscard]] int ReadFileStart(const std::string& path, std::size_t limit, std::string& out);

}  // namespace platform
