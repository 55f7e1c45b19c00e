#pragma once
// The store file on disk: its creation with the store's mode, and its
// removal together with SQLite's companion files. Free functions without
// state; any thread.

#include <string>

namespace prefstore {

// The mode of a store file: owner read and write only.
constexpr unsigned kStoreFileMode = 0600;

// Creates an empty store file with kStoreFileMode, set on the new file's
// descriptor; a symbolic link at `path` is refused. True when a file was made
// or one appeared there meanwhile. Logs nothing.
bool CreateEmptyStoreFile(const std::string& path);

// Removes the store file (a link itself, not its target) and then its
// "-journal", "-wal" and "-shm" companions, as utilDeleteFileIfExitsAtPath
// does. True when none of them is left.
bool DeleteStoreFile(const std::string& path);

}  // namespace prefstore
