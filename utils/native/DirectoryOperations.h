#pragma once
// Folder chains with owner, group and mode, temporary folders, removal and
// renaming of the native layer.
//
// Owner and mode changes never follow a symbolic link. Failures are logged
// under "Native-Utils" in the host-style log as each function says. Stateless;
// any thread (the calls are as atomic as the POSIX calls beneath them).

#include <string>

// Owner or group value that leaves owner, group and mode as mkdir made them.
inline constexpr unsigned kKeepOwnerAndMode = 0xFFFFFFFFu;

// utilCreateDirectoryPathWithAttributes(path, keep, keep, 0775).
bool utilCreateDirectoryPath(std::string& path, bool unused = false);

// Makes the folder `path` and its missing ancestors (with the same owner,
// group and mode). Anything already at `path`, a plain file too, counts as
// made. With owner and group both given, `path` itself (new or not) is then
// given to them and gets exactly `mode`, whatever the umask; ancestors that
// existed already are left alone. False for a null path, a failed mkdir, or a
// failed owner or mode change.
bool utilCreateDirectoryPathWithAttributes(const char* path, unsigned owner, unsigned group,
                                           unsigned short mode);

// Makes "/tmp/" + a new UUID text (the machine-wide /tmp below the root
// prefix) as utilCreateDirectoryPath does; on success `out` = that path.
bool utilCreateAndGetTempFolderPath(std::string& out);

// True at once for an empty path; else removes whatever is at `path`, a
// folder with all its content, without following links. False, with an INFO
// line, when that fails (also when nothing is there).
bool utilDeleteFolder(const std::string& path, bool unused1 = false, bool unused2 = false);

// Removes the folder at `path` when it holds no entry. True for an empty path.
bool utilDeleteFolderIfEmpty(const std::string& path);

// rename(2); false with a FATAL line when it fails.
bool utilRenamePathToPath(const std::string& from, const std::string& to);
