#pragma once
// Moving folders aside and back, and symbolic links that take a folder's
// place, in the native layer.
//
// The backup folder of a path P is the hidden sibling "." + name + "_bkp" in
// the folder that holds P (/x/Name gives /x/.Name_bkp; a relative Name gives
// ./.Name_bkp). Failures are logged under "Native-Utils" in the host-style
// log. No lock is taken: a backup, link and restore sequence is not atomic as
// a whole. Any thread.

#include <string>

// Renames `from` to `to`, first removing whatever stands at `to`.
bool util_renameFolderToFolder(const std::string& from, const std::string& to);

// Moves `path` to its backup folder, replacing an older backup. Nothing at
// `path`: `backupPath` = "" and true. On success `backupPath` = the backup.
bool utilBackupFolderIfExits(const std::string& path, std::string& backupPath, bool unused = false);

// util_renameFolderToFolder(from, to).
bool utilRestoreFolder(const std::string& from, const std::string& to);

// Makes a symbolic link to `target` at `linkPath` without the extension of
// its last component (x/Name.app gives the link x/Name). A folder standing
// there is moved aside first, put back when the link cannot be made, and
// removed once the link exists. A missing parent folder is made owned by
// root and the administrators' group (the "admin_group" setting, default
// "sudo"), mode 0775.
bool utilCreateSymlinkFromPathToPath(const std::string& target, const std::string& linkPath);
