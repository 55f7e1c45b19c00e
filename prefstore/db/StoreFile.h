#pragma once
// The store file on disk: its folder, its creation with the store's mode,
// and its removal together with SQLite's companion files. Free functions
// without state; any thread. They log nothing: their callers do.

#include <string>

namespace prefstore {

// The mode of a store file: owner read and write only.
constexpr unsigned kStoreFileMode = 0600;

// True when `path`, with symbolic links followed, names an object that is not a folder.
bool StoreFileExists(const std::string& path);

// Makes the folder of `path` (the path without its last component) with its
// missing parents, mode 0775. False when the path has no folder part or the
// folder cannot be made.
bool MakeStoreFolder(const std::string& path);

// Creates an empty store file with kStoreFileMode, set on the new file's
// descriptor; a symbolic link at `path` is refused. True when a file was made
// or one appeared there meanwhile.
bool CreateEmptyStoreFile(const std::string& path);

// Removes the store file (a link itself, not its target) and its "-journal",
// "-wal" and "-shm" companions. True when none of them is left; nothing
// there at all is true as well.
bool DeleteStoreFile(const std::string& path);

}  // namespace prefstore
